<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <!-- The library names its default button with QObject::tr(), so its
         translation lives under the context QObject. -->
    <name>QObject</name>
    <message>
        <source>自定义项目</source>
        <translation>Custom items</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ConfigFiles</name>
    <message>
        <source>missing (%1)</source>
        <translation>不存在（%1）</translation>
    </message>
    <message>
        <source>not read: a symlink owned by another user, or one with a second link, on the way (%1)</source>
        <translation>未读取：路径上有属于其他用户或另有硬链接的符号链接（%1）</translation>
    </message>
    <message>
        <source>cannot be read: it is not a regular file (%1)</source>
        <translation>无法读取：它不是普通文件（%1）</translation>
    </message>
    <message>
        <source>cannot be read: %1 (%2)</source>
        <translation>无法读取：%1（%2）</translation>
    </message>
    <message>
        <source>does not parse: %1 at line %2, column %3</source>
        <translation>无法解析：%1，位于第 %2 行第 %3 列</translation>
    </message>
    <message>
        <source>loads nothing: the document is not an object</source>
        <translation>未载入任何内容：文档不是对象</translation>
    </message>
</context>
<context>
    <name>EditorWindow</name>
    <message>
        <source>&amp;Keep mine</source>
        <translation>保留我的(&amp;K)</translation>
    </message>
    <message>
        <source>Reloaded %1 and %2</source>
        <translation>已重新载入 %1 和 %2</translation>
    </message>
    <message>
        <source>Button group (%1)</source>
        <translation>按钮组（%1）</translation>
    </message>
    <message>
        <source>Separator path:</source>
        <translation>分隔符路径：</translation>
    </message>
    <message>
        <source>Buttons</source>
        <translation>按钮</translation>
    </message>
    <message>
        <source>Navigation (%1)</source>
        <translation>导航（%1）</translation>
    </message>
    <message>
        <source>url</source>
        <translation>url 网址</translation>
    </message>
    <message>
        <source>Entries and buttons in grey are switched off (&lt;i&gt;used&lt;/i&gt; is 0). Drag an entry to move it; the tree holds three levels.</source>
        <translation>灰色的条目和按钮已停用（&lt;i&gt;used&lt;/i&gt; 为 0）。拖动条目可以移动它；导航树最多三级。</translation>
    </message>
    <message>
        <source>Move entry</source>
        <translation>移动条目</translation>
    </message>
    <message>
        <source>Rename entry</source>
        <translation>重命名条目</translation>
    </message>
    <message>
        <source>Edit separator path</source>
        <translation>编辑分隔符路径</translation>
    </message>
    <message>
        <source>Save them before reloading? Otherwise the files on disk replace them.</source>
        <translation>重新载入前要保存吗？否则磁盘上的文件将取代这些更改。</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>重新载入(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>撤销(&amp;U)</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>重做(&amp;R)</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>Add &amp;entry</source>
        <translation>添加条目(&amp;E)</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Add &amp;child</source>
        <translation>添加子条目(&amp;C)</translation>
    </message>
    <message>
        <source>Child</source>
        <translation>子条目</translation>
    </message>
    <message>
        <source>Re&amp;name entry</source>
        <translation>重命名条目(&amp;N)</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Re&amp;move entry</source>
        <translation>删除条目(&amp;M)</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Move u&amp;p</source>
        <translation>上移(&amp;P)</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Move &amp;down</source>
        <translation>下移(&amp;D)</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>&amp;Indent</source>
        <translation>降级(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Outdent</source>
        <translation>升级(&amp;O)</translation>
    </message>
    <message>
        <source>Add &amp;button</source>
        <translation>添加按钮(&amp;B)</translation>
    </message>
    <message>
        <source>Remove bu&amp;tton</source>
        <translation>删除按钮(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>编辑(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;About navconfig editor</source>
        <translation>关于 navconfig 编辑器(&amp;A)</translation>
    </message>
    <message>
        <source>About navconfig editor</source>
        <translation>关于 navconfig 编辑器</translation>
    </message>
    <message>
        <source>&lt;b&gt;navconfig editor %1&lt;/b&gt;&lt;p&gt;Edits the navigation tree and the button group of the installation in %2.</source>
        <translation>&lt;b&gt;navconfig 编辑器 %1&lt;/b&gt;&lt;p&gt;编辑 %2 中安装的导航树和按钮组。</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>关于 Qt(&amp;Q)</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>所选项</translation>
    </message>
    <message>
        <source>key</source>
        <translation>key 键</translation>
    </message>
    <message>
        <source>name</source>
        <translation>name 名称</translation>
    </message>
    <message>
        <source>used</source>
        <translation>used 启用</translation>
    </message>
    <message>
        <source>opt</source>
        <translation>opt 选项</translation>
    </message>
    <message>
        <source>icon</source>
        <translation>icon 图标</translation>
    </message>
    <message>
        <source>web</source>
        <translation>web 网页</translation>
    </message>
    <message>
        <source>data</source>
        <translation>data 数据</translation>
    </message>
    <message>
        <source>webData</source>
        <translation>webData 网页数据</translation>
    </message>
    <message>
        <source>webType</source>
        <translation>webType 网页类型</translation>
    </message>
    <message>
        <source>&lt;b&gt;Not loaded:&lt;/b&gt;</source>
        <translation>&lt;b&gt;未载入：&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;br&gt;A save replaces what did not load; Save asks first.</source>
        <translation>&lt;br&gt;保存会替换未载入的文件；保存前会先询问。</translation>
    </message>
    <message>
        <source>separator: %1</source>
        <translation>分隔符：%1</translation>
    </message>
    <message>
        <source>Entry (level %1 of the navigation tree)</source>
        <translation>条目（导航树第 %1 级）</translation>
    </message>
    <message>
        <source>Button %1</source>
        <translation>按钮 %1</translation>
    </message>
    <message>
        <source>not kept by %1</source>
        <translation>%1 不保存此项</translation>
    </message>
    <message>
        <source>Edit %1</source>
        <translation>编辑 %1</translation>
    </message>
    <message>
        <source>Entries below the third level are not loaded</source>
        <translation>第三级以下的条目不会被载入</translation>
    </message>
    <message>
        <source>New entry</source>
        <translation>新条目</translation>
    </message>
    <message>
        <source>Add entry</source>
        <translation>添加条目</translation>
    </message>
    <message>
        <source>Add child entry</source>
        <translation>添加子条目</translation>
    </message>
    <message>
        <source>Remove entry</source>
        <translation>删除条目</translation>
    </message>
    <message>
        <source>Move entry up</source>
        <translation>上移条目</translation>
    </message>
    <message>
        <source>Move entry down</source>
        <translation>下移条目</translation>
    </message>
    <message>
        <source>Indent entry</source>
        <translation>降级条目</translation>
    </message>
    <message>
        <source>Outdent entry</source>
        <translation>升级条目</translation>
    </message>
    <message>
        <source>New button</source>
        <translation>新按钮</translation>
    </message>
    <message>
        <source>Add button</source>
        <translation>添加按钮</translation>
    </message>
    <message>
        <source>Remove button</source>
        <translation>删除按钮</translation>
    </message>
    <message>
        <source>Replace what did not load?</source>
        <translation>替换未载入的文件吗？</translation>
    </message>
    <message>
        <source>These files did not load, and a save replaces them with what this window shows:

%1

Save anyway?</source>
        <translation>这些文件未能载入，保存会用此窗口显示的内容替换它们：

%1

仍要保存吗？</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>未保存的更改</translation>
    </message>
    <message>
        <source>The configuration in %1 has changes that are not saved.</source>
        <translation>%1 中的配置有尚未保存的更改。</translation>
    </message>
    <message>
        <source>Save them before closing?</source>
        <translation>关闭前要保存吗？</translation>
    </message>
    <message>
        <source>No changes to save</source>
        <translation>没有需要保存的更改</translation>
    </message>
    <message>
        <source>Saved %1 and %2</source>
        <translation>已保存 %1 和 %2</translation>
    </message>
    <message>
        <source>%1: unchanged</source>
        <translation>%1：未改变</translation>
    </message>
    <message>
        <source>%1: holds what this window shows</source>
        <translation>%1：已是此窗口显示的内容</translation>
    </message>
    <message>
        <source>
%1 is not writable</source>
        <translation>
%1 不可写</translation>
    </message>
    <message>
        <source>
the directory %1 is not writable</source>
        <translation>
目录 %1 不可写</translation>
    </message>
    <message>
        <source>Not saved</source>
        <translation>未保存</translation>
    </message>
    <message>
        <source>The configuration could not be saved.

%1
%2

Why:%3

Your edits are still here; save again once the files can be written.</source>
        <translation>无法保存配置。

%1
%2

原因：%3

您的编辑仍在此处；文件可写后请再次保存。</translation>
    </message>
    <message>
        <source> the write failed</source>
        <translation> 写入失败</translation>
    </message>
    <message>
        <source>&lt;b&gt;Loaded, but not as written&lt;/b&gt; (a save drops or changes this):</source>
        <translation>&lt;b&gt;已载入，但与文件所写不同&lt;/b&gt;（保存会丢弃或改变以下内容）：</translation>
    </message>
    <message numerus="yes">
        <source>and %n more (navconf check lists them all)</source>
        <translation>
            <numerusform>另有 %n 项（navconf check 会全部列出）</numerusform>
        </translation>
    </message>
    <message>
        <source>Drop what did not load as written?</source>
        <translation>丢弃未按原样载入的内容吗？</translation>
    </message>
    <message>
        <source>A save writes what loaded, and drops this:</source>
        <translation>保存只写入已载入的内容，并丢弃以下内容：</translation>
    </message>
    <message>
        <source>A copy of the files as they are now is kept as %1. Save anyway?</source>
        <translation>文件当前内容的副本会保存为 %1。仍要保存吗？</translation>
    </message>
    <message>
        <source>The copy %1 could not be written, so nothing was saved.</source>
        <translation>无法写入副本 %1，因此没有保存任何内容。</translation>
    </message>
    <message>
        <source>Replace changes made on disk?</source>
        <translation>替换磁盘上的更改吗？</translation>
    </message>
    <message>
        <source> and </source>
        <translation> 和 </translation>
    </message>
    <message>
        <source>%1 changed on disk.</source>
        <translation>%1 已在磁盘上被更改。</translation>
    </message>
    <message>
        <source>Reload (&amp;discard mine)</source>
        <translation>重新载入（丢弃我的）(&amp;D)</translation>
    </message>
    <message>
        <source>Re&amp;load</source>
        <translation>重新载入(&amp;L)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>a file, and why it did not load</comment>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>a finding: its place, and what is wrong there</comment>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1 changed on disk after this window loaded; a save replaces what is there now with what this window shows.</source>
        <translation>%1 在此窗口载入之后已在磁盘上被更改；保存会用此窗口显示的内容替换磁盘上现在的内容。</translation>
    </message>
    <message>
        <source>Save anyway? Cancel saves nothing and keeps your edits in the window.</source>
        <translation>仍要保存吗？选择“取消”则不保存，您的编辑仍保留在窗口中。</translation>
    </message>
    <message>
        <source>%1 changed on disk. Reload, discarding your unsaved edits, or keep yours (a save then asks before replacing what is on disk).</source>
        <translation>%1 已在磁盘上被更改。可以重新载入（丢弃您未保存的编辑），或保留您的编辑（之后保存时会先询问再替换磁盘上的内容）。</translation>
    </message>
    <message>
        <source>Open the Directory of the Host&apos;s Program</source>
        <translation>打开宿主程序所在的目录</translation>
    </message>
    <message>
        <source>&amp;Open Host Directory…</source>
        <translation>打开宿主目录(&amp;O)…</translation>
    </message>
    <message>
        <source>There are no navigation files here: %1 does not exist, so %2 is not the program directory of a host installation. Open the directory that holds the host&apos;s program to edit its files.</source>
        <translation>这里没有导航配置文件：%1 不存在，所以 %2 不是某个宿主安装的程序目录。请打开宿主程序所在的目录来编辑它的文件。</translation>
    </message>
    <message>
        <source>Save them before opening another host&apos;s files? Otherwise they are discarded.</source>
        <translation>打开另一个宿主的文件前要保存吗？否则这些更改将被丢弃。</translation>
    </message>
    <message>
        <source>Opened the files in %1</source>
        <translation>已打开 %1 中的文件</translation>
    </message>
</context>
<context>
    <name>FileCheck</name>
    <message>
        <source> (did you mean &quot;%1&quot;?)</source>
        <translation>（您是指 &quot;%1&quot; 吗？）</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is given more than once in this object</source>
        <translation>&quot;%1&quot; 在此对象中出现了不止一次</translation>
    </message>
    <message>
        <source>this value does not load, the one at %1 does (%2)</source>
        <translation>此值不会载入，载入的是%1处的值（%2）</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>line %1, column %2</source>
        <translation>第 %1 行第 %2 列</translation>
    </message>
    <message numerus="yes">
        <source> (and %n more in this text)</source>
        <translation>
            <numerusform>（此文本中还有 %n 处）</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is not a JSON number (JSON wants a digit on both sides of the point)</source>
        <translation>%1 不是 JSON 数字（JSON 要求小数点两侧都有数字）</translation>
    </message>
    <message>
        <source>loads as %1</source>
        <translation>载入为 %1</translation>
    </message>
    <message>
        <source>&quot;\%1&quot; is not a JSON escape%2, and Qt drops its backslash (a backslash is written &quot;\\&quot;)</source>
        <translation>&quot;\%1&quot; 不是 JSON 转义序列%2，Qt 会丢掉其中的反斜杠（反斜杠应写作 &quot;\\&quot;）</translation>
    </message>
    <message>
        <source>control character U+%1</source>
        <translation>控制字符 U+%1</translation>
    </message>
    <message>
        <source>a raw %1 inside a string, which JSON does not allow (write it %2)%3</source>
        <translation>字符串中有未转义的%1，JSON 不允许这样（应写作 %2）%3</translation>
    </message>
    <message>
        <source>loads as %1, the character kept</source>
        <translation>载入为 %1，保留该字符</translation>
    </message>
    <message>
        <source>, a string</source>
        <translation>（字符串）</translation>
    </message>
    <message>
        <source>, a number</source>
        <translation>（数字）</translation>
    </message>
    <message>
        <source>an object</source>
        <translation>一个对象</translation>
    </message>
    <message>
        <source>an array</source>
        <translation>一个数组</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds %2, not %3</source>
        <translation>&quot;%1&quot; 的值是 %2，而不是%3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a member of %2%3</source>
        <translation>&quot;%1&quot; 不是%2的成员%3</translation>
    </message>
    <message>
        <source>ignored, and the next save drops it</source>
        <translation>已忽略，下次保存时会将其丢弃</translation>
    </message>
    <message>
        <source>a button</source>
        <translation>按钮</translation>
    </message>
    <message>
        <source>an entry</source>
        <translation>条目</translation>
    </message>
    <message>
        <source>&quot;%1&quot; loads, but the next save drops it</source>
        <translation>&quot;%1&quot; 会载入，但下次保存时会被丢弃</translation>
    </message>
    <message>
        <source>the %1 file keeps no &quot;%2&quot;</source>
        <translation>%1文件不保存 &quot;%2&quot;</translation>
    </message>
    <message>
        <source>button group</source>
        <translation>按钮组</translation>
    </message>
    <message>
        <source>navigation</source>
        <translation>导航</translation>
    </message>
    <message>
        <source>&quot;%1&quot; begins with an invisible U+FEFF (a byte order mark)</source>
        <translation>&quot;%1&quot; 以不可见的 U+FEFF（字节顺序标记）开头</translation>
    </message>
    <message>
        <source>a member of that name is not found, so it does not load</source>
        <translation>按此名称找不到该成员，因此不会载入</translation>
    </message>
    <message>
        <source>%1 begins with an invisible U+FEFF (a byte order mark), which does not load</source>
        <translation>%1 以不可见的 U+FEFF（字节顺序标记）开头，该字符不会载入</translation>
    </message>
    <message>
        <source>loads as &quot;%1&quot;</source>
        <translation>载入为 &quot;%1&quot;</translation>
    </message>
    <message>
        <source>a string</source>
        <translation>字符串</translation>
    </message>
    <message>
        <source>the text of &quot;%1&quot;</source>
        <translation>&quot;%1&quot; 的文本</translation>
    </message>
    <message>
        <source>loads as &quot;&quot;</source>
        <translation>载入为 &quot;&quot;</translation>
    </message>
    <message>
        <source>a whole number</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>loads as 0</source>
        <translation>载入为 0</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds %2, %3</source>
        <translation>&quot;%1&quot; 的值是 %2，%3</translation>
    </message>
    <message>
        <source>outside the range of int (-2147483648 to 2147483647)</source>
        <translation>超出了 int 的范围（-2147483648 到 2147483647）</translation>
    </message>
    <message>
        <source>not a whole number</source>
        <translation>不是整数</translation>
    </message>
    <message>
        <source>no entries load</source>
        <translation>不会载入任何条目</translation>
    </message>
    <message>
        <source>no entries load below this entry, and the next save writes an empty &quot;items&quot;</source>
        <translation>此条目下不会载入任何条目，下次保存时会写入空的 &quot;items&quot;</translation>
    </message>
    <message numerus="yes">
        <source>%n {entry|entries} below the third level</source>
        <translation>
            <numerusform>第三级以下有 %n 个条目</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>not loaded, and the next save drops {it|them}</source>
        <translation>
            <numerusform>不会载入，下次保存时会将其丢弃</numerusform>
        </translation>
    </message>
    <message>
        <source>an element of &quot;items&quot; holds %1, not an object</source>
        <translation>&quot;items&quot; 中的一个元素是 %1，而不是对象</translation>
    </message>
    <message>
        <source>loads as an entry with every default, and the next save writes it as one</source>
        <translation>载入为各项均取默认值的条目，下次保存时也会这样写入</translation>
    </message>
    <message>
        <source>the name &quot;%1&quot;</source>
        <translation>名称 &quot;%1&quot;</translation>
    </message>
    <message>
        <source>loads as an empty separator path</source>
        <translation>载入为空的分隔符路径</translation>
    </message>
    <message>
        <source>button &quot;%1&quot; holds %2, not an object%3</source>
        <translation>按钮 &quot;%1&quot; 的值是 %2，而不是对象%3</translation>
    </message>
    <message>
        <source>loads as a button with every default</source>
        <translation>载入为各项均取默认值的按钮</translation>
    </message>
    <message>
        <source>the next save writes an empty &quot;configure&quot;</source>
        <translation>下次保存时会写入空的 &quot;configure&quot;</translation>
    </message>
    <message>
        <source>the navigation file</source>
        <translation>导航文件</translation>
    </message>
    <message>
        <source>the file is empty: it holds no JSON object</source>
        <translation>文件为空：其中没有 JSON 对象</translation>
    </message>
    <message>
        <source>text after the end of the document: the object that the file holds ends before it</source>
        <translation>文档结束之后还有文本：文件中的对象在此之前已经结束</translation>
    </message>
    <message>
        <source>comments are not allowed in JSON</source>
        <translation>JSON 中不允许有注释</translation>
    </message>
    <message>
        <source>strings take double quotes (&quot;), not single ones</source>
        <translation>字符串应使用双引号（&quot;），而不是单引号</translation>
    </message>
    <message>
        <source>strings take straight double quotes (&quot;), not typographic ones (%1)</source>
        <translation>字符串应使用直双引号（&quot;），而不是弯引号（%1）</translation>
    </message>
    <message>
        <source>the text ends where a value is expected</source>
        <translation>文本在应有值的位置结束了</translation>
    </message>
    <message>
        <source>a number takes no &apos;+&apos; sign</source>
        <translation>数字前不能有 &apos;+&apos; 号</translation>
    </message>
    <message>
        <source>expected a value before &apos;%1&apos;</source>
        <translation>&apos;%1&apos; 之前应有一个值</translation>
    </message>
    <message>
        <source>%1 is written in lower case: %2</source>
        <translation>%1 应使用小写：%2</translation>
    </message>
    <message>
        <source>JSON has no %1</source>
        <translation>JSON 中没有 %1</translation>
    </message>
    <message>
        <source>expected a value, not %1: a text takes double quotes (&quot;%1&quot;)</source>
        <translation>此处应为值，而不是 %1：文本要加双引号（&quot;%1&quot;）</translation>
    </message>
    <message>
        <source>expected a value: an object, an array, a string in double quotes, a number, true, false or null</source>
        <translation>此处应为值：对象、数组、双引号括起的字符串、数字、true、false 或 null</translation>
    </message>
    <message>
        <source>the text ends inside an object: expected &apos;:&apos; after a name</source>
        <translation>文本在对象内部结束：名称之后应有 &apos;:&apos;</translation>
    </message>
    <message>
        <source>expected &apos;:&apos; after a name</source>
        <translation>名称之后应有 &apos;:&apos;</translation>
    </message>
    <message>
        <source>&apos;}&apos; after a comma: JSON takes no comma after the last member</source>
        <translation>逗号之后是 &apos;}&apos;：JSON 中最后一个成员之后不能有逗号</translation>
    </message>
    <message>
        <source>the text ends inside an object: expected &apos;,&apos; or &apos;}&apos; after a member</source>
        <translation>文本在对象内部结束：成员之后应有 &apos;,&apos; 或 &apos;}&apos;</translation>
    </message>
    <message>
        <source>expected &apos;,&apos; or &apos;}&apos; after a member</source>
        <translation>成员之后应有 &apos;,&apos; 或 &apos;}&apos;</translation>
    </message>
    <message>
        <source>the text ends where a member&apos;s name is expected</source>
        <translation>文本在应有成员名称的位置结束了</translation>
    </message>
    <message>
        <source>a name must be a quoted string (&quot;%1&quot;)</source>
        <translation>名称必须是加引号的字符串（&quot;%1&quot;）</translation>
    </message>
    <message>
        <source>expected a member&apos;s name, a string in double quotes</source>
        <translation>此处应为成员名称，即双引号括起的字符串</translation>
    </message>
    <message>
        <source>&apos;]&apos; after a comma: JSON takes no comma after the last element</source>
        <translation>逗号之后是 &apos;]&apos;：JSON 中最后一个元素之后不能有逗号</translation>
    </message>
    <message>
        <source>the text ends inside an array: expected &apos;,&apos; or &apos;]&apos; after an element</source>
        <translation>文本在数组内部结束：元素之后应有 &apos;,&apos; 或 &apos;]&apos;</translation>
    </message>
    <message>
        <source>expected &apos;,&apos; or &apos;]&apos; after an element</source>
        <translation>元素之后应有 &apos;,&apos; 或 &apos;]&apos;</translation>
    </message>
    <message>
        <source>\u takes four hex digits</source>
        <translation>\u 之后应有四位十六进制数字</translation>
    </message>
    <message>
        <source>a backslash before a character outside ASCII, which no escape takes (a backslash is written &quot;\\&quot;)</source>
        <translation>反斜杠后面是非 ASCII 字符，没有这样的转义序列（反斜杠应写作 &quot;\\&quot;）</translation>
    </message>
    <message>
        <source>bytes that are not UTF-8: the file may be saved in another encoding (such as Latin-1 or GBK); save it as UTF-8</source>
        <translation>不是 UTF-8 的字节：文件可能是以其他编码（如 Latin-1 或 GBK）保存的；请将其另存为 UTF-8</translation>
    </message>
    <message>
        <source>this string is never closed: the text ends inside it</source>
        <translation>此字符串没有结束：文本在字符串内部就结束了</translation>
    </message>
    <message>
        <source>a number does not begin with 0 unless it is 0 or begins &quot;0.&quot;</source>
        <translation>数字不能以 0 开头，除非它就是 0 或以 &quot;0.&quot; 开头</translation>
    </message>
    <message>
        <source>a number needs a digit</source>
        <translation>数字中至少要有一位数字</translation>
    </message>
    <message>
        <source>an exponent needs a digit</source>
        <translation>指数中至少要有一位数字</translation>
    </message>
    <message>
        <source>not a number JSON knows (JSON&apos;s numbers are decimal, such as 12, -3.5 or 1e6)</source>
        <translation>不是 JSON 能识别的数字（JSON 的数字是十进制的，如 12、-3.5 或 1e6）</translation>
    </message>
    <message>
        <source>nested more deeply than Qt reads (%1 levels of objects and arrays)</source>
        <translation>嵌套层数超过了 Qt 能读取的上限（%1 层对象和数组）</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>无</translation>
    </message>
    <message>
        <source>UTF-32 LE, with a byte order mark</source>
        <translation>UTF-32 LE（带字节顺序标记）</translation>
    </message>
    <message>
        <source>UTF-32 BE, with a byte order mark</source>
        <translation>UTF-32 BE（带字节顺序标记）</translation>
    </message>
    <message>
        <source>UTF-16 LE, with a byte order mark</source>
        <translation>UTF-16 LE（带字节顺序标记）</translation>
    </message>
    <message>
        <source>UTF-16 BE, with a byte order mark</source>
        <translation>UTF-16 BE（带字节顺序标记）</translation>
    </message>
    <message>
        <source>UTF-32 BE, without a byte order mark</source>
        <translation>UTF-32 BE（不带字节顺序标记）</translation>
    </message>
    <message>
        <source>UTF-32 LE, without a byte order mark</source>
        <translation>UTF-32 LE（不带字节顺序标记）</translation>
    </message>
    <message>
        <source>UTF-16 BE, without a byte order mark</source>
        <translation>UTF-16 BE（不带字节顺序标记）</translation>
    </message>
    <message>
        <source>UTF-16 LE, without a byte order mark</source>
        <translation>UTF-16 LE（不带字节顺序标记）</translation>
    </message>
    <message>
        <source>the file is larger than the library reads (%1 MiB): it loads nothing</source>
        <translation>文件超过了库能读取的大小（%1 MiB）：不会载入任何内容</translation>
    </message>
    <message>
        <source>loading the file would pass the library&apos;s memory budget (%1 GiB, by its estimate from the file&apos;s bytes and its commas and brackets): it loads nothing</source>
        <translation>载入此文件会超出库的内存预算（%1 GiB，按文件的字节数及其中的逗号和括号估算）：不会载入任何内容</translation>
    </message>
    <message>
        <source>the file is %1, not UTF-8, which alone the library reads: it loads nothing; save it as UTF-8</source>
        <translation>文件的编码是 %1，而不是库唯一能读取的 UTF-8：不会载入任何内容；请将其另存为 UTF-8</translation>
    </message>
    <message>
        <source> (Qt error %1: %2)</source>
        <translation>（Qt 错误 %1：%2）</translation>
    </message>
    <message>
        <source>does not parse</source>
        <translation>无法解析</translation>
    </message>
    <message>
        <source>the document is %1, not an object: it loads nothing</source>
        <translation>文档是%1，而不是对象：不会载入任何内容</translation>
    </message>
    <message>
        <source>a single value</source>
        <translation>单个值</translation>
    </message>
    <message>
        <source>loads, and the next save writes the file without it</source>
        <translation>会载入，下次保存时写入的文件不带此标记</translation>
    </message>
    <message>
        <source>the file begins with a UTF-8 byte order mark, which JSON text does not carry</source>
        <translation>文件以 UTF-8 字节顺序标记开头，而 JSON 文本不带此标记</translation>
    </message>
    <message>
        <source>NUL</source>
        <translation>NUL 字符</translation>
    </message>
    <message>
        <source>tab</source>
        <translation>制表符</translation>
    </message>
    <message>
        <source>line feed</source>
        <translation>换行符</translation>
    </message>
    <message>
        <source>carriage return</source>
        <translation>回车符</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>自定义项目</source>
        <translation>自定义项目</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Shows and edits the navigation tree and the button group in %1.</source>
        <translation>显示并编辑 %1 中的导航树和按钮组。</translation>
    </message>
    <message>
        <source>Render the window on the loaded configuration to a PNG file and exit.</source>
        <translation>将载入配置后的窗口渲染为 PNG 文件，然后退出。</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos;.</source>
        <translation>请尝试“%1 --help”。</translation>
    </message>
    <message>
        <source>The directory of the host&apos;s program: the files are where that host finds them (by default, this program&apos;s own directory).</source>
        <translation>宿主程序所在的目录：文件位于该宿主查找它们的位置（默认为本程序自身所在的目录）。</translation>
    </message>
    <message>
        <source>DIR</source>
        <translation>DIR</translation>
    </message>
    <message>
        <source>--host-dir: &quot;%1&quot; is no directory</source>
        <translation>--host-dir：“%1”不是目录</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>多余的参数“%1”。</translation>
    </message>
</context>
<context>
    <name>navconf</name>
    <message>
        <source>%1 (line %2, column %3)</source>
        <translation>%1（第 %2 行第 %3 列）</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1: loads</source>
        <translation>%1：可以载入</translation>
    </message>
    <message>
        <source>%1: does not load:</source>
        <translation>%1：无法载入：</translation>
    </message>
    <message numerus="yes">
        <source>%1: loads, but not as written in %n {place|places}:</source>
        <translation>
            <numerusform>%1：可以载入，但有 %n 处与文件所写不同：</numerusform>
        </translation>
    </message>
    <message>
        <source>Edits and save are refused (they would replace what did not load; --force overrides):</source>
        <translation>编辑和保存均被拒绝（它们会替换未能载入的文件；使用 --force 可强制执行）：</translation>
    </message>
    <message>
        <source>%1 does not exist in %2; the library starts from its default button instead</source>
        <translation>%2 中不存在 %1；库改用其默认按钮</translation>
    </message>
    <message>
        <source>%1 does not exist in %2; the library starts with no entries instead</source>
        <translation>%2 中不存在 %1；库将以空的条目列表启动</translation>
    </message>
    <message>
        <source>Button group (%1)</source>
        <translation>按钮组（%1）</translation>
    </message>
    <message>
        <source>(unused)</source>
        <translation>（未启用）</translation>
    </message>
    <message numerus="yes">
        <source>%1 loads, but not as written in %n {place|places}; an edit that saves it is refused without --force</source>
        <translation>
            <numerusform>%1 可以载入，但有 %n 处与文件所写不同；不加 --force 时，凡是会保存此文件的编辑都会被拒绝</numerusform>
        </translation>
    </message>
    <message>
        <source>Navigation (%1)</source>
        <translation>导航（%1）</translation>
    </message>
    <message>
        <source>(no entries)</source>
        <translation>（无条目）</translation>
    </message>
    <message>
        <source>%1 did not load: %2; what is shown for it is what the library holds instead</source>
        <translation>%1 未载入：%2；显示的是库用来代替它的内容</translation>
    </message>
    <message>
        <source>unknown field &quot;%1&quot; (one of: %2)</source>
        <translation>未知字段 &quot;%1&quot;（可用字段：%2）</translation>
    </message>
    <message>
        <source>field &quot;%1&quot; takes a whole number, not &quot;%2&quot;</source>
        <translation>字段 &quot;%1&quot; 需要整数，而不是 &quot;%2&quot;</translation>
    </message>
    <message>
        <source>%1 does not exist; a save takes its &quot;configure&quot; from it</source>
        <translation>%1 不存在；保存时需要从中取得 &quot;configure&quot;</translation>
    </message>
    <message>
        <source>the directory %1 does not take a new file</source>
        <translation>无法在目录 %1 中创建新文件</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1 is not writable</source>
        <translation>%1 不可写</translation>
    </message>
    <message>
        <source>the write of %1 failed (a full disk, or a file the system keeps from being changed)</source>
        <translation>写入 %1 失败（磁盘已满，或系统禁止修改该文件）</translation>
    </message>
    <message>
        <source>%1 saved with --force: its text as it was is kept in %2</source>
        <translation>已使用 --force 保存 %1：其原有文本保存在 %2 中</translation>
    </message>
    <message>
        <source>could not keep a copy of %1 in %2; nothing saved</source>
        <translation>无法将 %1 的副本保存为 %2；未保存任何内容</translation>
    </message>
    <message>
        <source>could not save: %1; the file is unchanged</source>
        <translation>无法保存：%1；文件未改变</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an entry id</source>
        <translation>&quot;%1&quot; 不是条目编号</translation>
    </message>
    <message>
        <source>usage: %1  (PARENT-ID -1 for a top-level entry)</source>
        <translation>用法：%1（PARENT-ID 为 -1 表示顶级条目）</translation>
    </message>
    <message>
        <source>no entry with id %1</source>
        <translation>没有编号为 %1 的条目</translation>
    </message>
    <message>
        <source>entry %1 is on the third level; entries below it are not loaded</source>
        <translation>条目 %1 位于第三级；其下的条目不会被载入</translation>
    </message>
    <message>
        <source>added entry %1 under %2</source>
        <translation>已在 %2 下添加条目 %1</translation>
    </message>
    <message>
        <source>usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>removed entry %1 and the entries below it; the entries after it have new ids</source>
        <translation>已删除条目 %1 及其下的条目；其后条目的编号已改变</translation>
    </message>
    <message>
        <source>entry %1: %2 = %3</source>
        <translation>条目 %1：%2 = %3</translation>
    </message>
    <message>
        <source>no button &quot;%1&quot;</source>
        <translation>没有按钮 &quot;%1&quot;</translation>
    </message>
    <message>
        <source>button %1: %2 = %3</source>
        <translation>按钮 %1：%2 = %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be a button key</source>
        <translation>&quot;%1&quot; 不能用作按钮键</translation>
    </message>
    <message>
        <source>a button &quot;%1&quot; exists already</source>
        <translation>按钮 &quot;%1&quot; 已存在</translation>
    </message>
    <message>
        <source>added button %1</source>
        <translation>已添加按钮 %1</translation>
    </message>
    <message>
        <source>removed button %1</source>
        <translation>已删除按钮 %1</translation>
    </message>
    <message>
        <source>could not save both files; the navigation file is unchanged and the button group file holds the loaded buttons</source>
        <translation>无法保存两个文件；导航文件未改变，按钮组文件中是载入时的按钮</translation>
    </message>
    <message>
        <source>saved both files</source>
        <translation>已保存两个文件</translation>
    </message>
    <message>
        <source>show the button group and the navigation tree with entry ids</source>
        <translation>显示按钮组和带条目编号的导航树</translation>
    </message>
    <message>
        <source>say whether each file loads, and every place that loads otherwise than written (exit 1 where one does)</source>
        <translation>说明每个文件能否载入，并列出载入结果与文件所写不同的每一处（有这样的地方时退出状态为 1）</translation>
    </message>
    <message>
        <source>add an entry (PARENT-ID -1: top level)</source>
        <translation>添加条目（PARENT-ID 为 -1：顶级）</translation>
    </message>
    <message>
        <source>remove an entry and the entries below it</source>
        <translation>删除条目及其下的条目</translation>
    </message>
    <message>
        <source>set name, icon, data, url, webType, used, opt or web</source>
        <translation>设置 name、icon、data、url、webType、used、opt 或 web</translation>
    </message>
    <message>
        <source>add a button</source>
        <translation>添加按钮</translation>
    </message>
    <message>
        <source>remove a button</source>
        <translation>删除按钮</translation>
    </message>
    <message>
        <source>set name, icon, data, webData, used, opt or web</source>
        <translation>设置 name、icon、data、webData、used、opt 或 web</translation>
    </message>
    <message>
        <source>set the separator path</source>
        <translation>设置分隔符路径</translation>
    </message>
    <message>
        <source>write both files back as loaded</source>
        <translation>按载入时的内容写回两个文件</translation>
    </message>
    <message>
        <source>show this help, or a command&apos;s</source>
        <translation>显示此帮助，或某个命令的帮助</translation>
    </message>
    <message>
        <source>edit and save even where a file does not load, replacing it, or loads otherwise than written, keeping its text in FILE.dropped</source>
        <translation>文件无法载入时也编辑并保存（替换该文件），文件载入结果与所写不同时也编辑并保存（其原有文本保存在 FILE.dropped 中）</translation>
    </message>
    <message>
        <source>check&apos;s output: text (the default); json, a list of the findings; or sarif, a SARIF 2.1.0 log of them</source>
        <translation>check 的输出格式：text（默认）；json，问题列表；或 sarif，问题的 SARIF 2.1.0 日志</translation>
    </message>
    <message>
        <source>the same as --format=json</source>
        <translation>等同于 --format=json</translation>
    </message>
    <message>
        <source>show this help and exit</source>
        <translation>显示此帮助并退出</translation>
    </message>
    <message>
        <source>show the version and exit</source>
        <translation>显示版本并退出</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>Shows and edits the navigation and button group configuration in %1.</source>
        <translation>显示并编辑 %1 中的导航和按钮组配置。</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>命令：</translation>
    </message>
    <message>
        <source>Options (anywhere on the line; -- ends them):</source>
        <translation>选项（可写在命令行的任意位置；-- 之后不再有选项）：</translation>
    </message>
    <message>
        <source>Every edit saves its file at once. Entry ids are positions: the entries are numbered
from 0 in the order show lists them, afresh at every load, so an edit that adds
or removes an entry renumbers the entries after it. While a file is there but does
not load, edits and save are refused, since they would replace it; --force edits
anyway. An edit that would save a file that loads otherwise than written (what
check reports: a misspelt member, an entry below the third level, an escape that
JSON does not know) is refused as well, the findings printed; with --force the
file&apos;s text as it was is kept beside it, in FILE.dropped.
</source>
        <translation>每次编辑都会立即保存其文件。条目编号即位置：条目按 show 列出的顺序从 0 开始编号，
每次载入时重新编号，因此添加或删除条目的编辑会改变其后条目的编号。文件存在但
无法载入时，编辑和保存会被拒绝，因为它们会替换该文件；--force 可强制编辑。会保
存载入结果与所写不同的文件（即 check 报告的情况：拼错的成员名、第三级以下的条
目、JSON 不认识的转义序列）的编辑同样会被拒绝，并打印所发现的问题；使用 --force
时，文件原有的文本会保存在它旁边的 FILE.dropped 中。
</translation>
    </message>
    <message>
        <source>check prints each finding as PATH:LINE:COLUMN: error: MESSAGE where the file loads
nothing, and PATH:LINE:COLUMN: warning: MESSAGE where it loads otherwise than
written; lines and columns count from 1, columns in UTF-16 code units. With
--format=json it prints a JSON array of objects with the members path, line,
column, severity (&quot;error&quot; or &quot;warning&quot;), message and loads-as (what loads instead,
or null); a file that could not be read has a null line and column. With
--format=sarif it prints the same as a SARIF 2.1.0 log, for CI systems. The
messages follow the interface&apos;s language (LANGUAGE, LANG); the words error and
warning, and the JSON and SARIF output, stay English whatever the locale, for the
editors and scripts that read them.
</source>
        <translation>check 把每个问题打印为一行：文件不会载入任何内容时为
PATH:LINE:COLUMN: error: MESSAGE，载入结果与所写不同时为
PATH:LINE:COLUMN: warning: MESSAGE；行号和列号从 1 开始，列按 UTF-16 码元计。
使用 --format=json 时打印一个 JSON 对象数组，其成员为 path、line、column、
severity（&quot;error&quot; 或 &quot;warning&quot;）、message 和 loads-as（改为载入的内容，或 null）；
无法读取的文件，其 line 和 column 为 null。使用 --format=sarif 时以 SARIF 2.1.0
日志打印同样的内容，供 CI 系统使用。消息使用界面语言（LANGUAGE、LANG）；而 error
和 warning 这两个词以及 JSON 和 SARIF 输出，无论区域设置如何都保持英文，以便编
辑器和脚本读取。
</translation>
    </message>
    <message>
        <source>Exit status: 0 when the command did what it was asked; 1 when it could not (a file
that does not load, no such entry or button, a refused edit, a failed save, an
output that could not be written); 2 for a usage error (an unknown command or
option, missing or extra arguments, a field or value that the command does not take).
</source>
        <translation>退出状态：命令完成了所要求的操作时为 0；无法完成时为 1（文件无法载入、没有该条目
或按钮、编辑被拒绝、保存失败、输出无法写入）；用法错误时为 2（未知的命令或选项、
参数缺少或多余、命令不接受的字段或值）。
</translation>
    </message>
    <message>
        <source>--format takes text, json or sarif</source>
        <translation>--format 可取 text、json 或 sarif</translation>
    </message>
    <message>
        <source>unknown format &quot;%1&quot;: --format takes text, json or sarif</source>
        <translation>未知格式 &quot;%1&quot;：--format 可取 text、json 或 sarif</translation>
    </message>
    <message>
        <source>unknown option &quot;%1&quot;; see navconf help</source>
        <translation>未知选项 &quot;%1&quot;；请参阅 navconf help</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;; see navconf help</source>
        <translation>未知命令 &quot;%1&quot;；请参阅 navconf help</translation>
    </message>
    <message>
        <source>refused: %1 loads otherwise than written (the lines above), and a save writes what loaded, dropping the rest; repair it, or give --force to save anyway and keep its text as it was in %2</source>
        <translation>已拒绝：%1 的载入结果与所写不同（见上面各行），而保存只写入已载入的内容，其余部分会被丢弃；请修复它，或使用 --force 仍然保存，并将其原有文本保存在 %2 中</translation>
    </message>
    <message>
        <source> and </source>
        <translation> 和 </translation>
    </message>
    <message>
        <source>cannot write the output: %1</source>
        <translation>无法写入输出：%1</translation>
    </message>
    <message>
        <source>%1 does not exist; using %2</source>
        <translation>%1 不存在；改用 %2</translation>
    </message>
    <message>
        <source>only check takes --format</source>
        <translation>只有 check 接受 --format</translation>
    </message>
    <message>
        <source>refused: a save would replace a file that did not load; repair it or give --force:
  %1</source>
        <translation>已拒绝：保存会替换未载入的文件；请修复它，或使用 --force：
  %1</translation>
    </message>
    <message>
        <source>the directory of the host&apos;s program: the files are where that host finds them, in data/model two levels above it (by default, this program&apos;s own directory)</source>
        <translation>宿主程序所在的目录：文件位于该宿主查找它们的位置，即其上两级目录下的 data/model（默认为本程序自身所在的目录）</translation>
    </message>
    <message>
        <source>--host-dir takes a directory</source>
        <translation>--host-dir 需要一个目录</translation>
    </message>
    <message>
        <source>--host-dir: &quot;%1&quot; is no directory</source>
        <translation>--host-dir：“%1”不是目录</translation>
    </message>
</context>
</TS>

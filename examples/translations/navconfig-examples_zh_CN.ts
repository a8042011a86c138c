<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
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
        <source>%1 changed on disk since this window read it; a save replaces what is there now with what this window shows.</source>
        <translation>此窗口读取 %1 之后，它在磁盘上已被更改；保存会用此窗口显示的内容替换磁盘上现在的内容。</translation>
    </message>
    <message>
        <source> and </source>
        <translation> 和 </translation>
    </message>
    <message>
        <source>Save anyway, or cancel and reload?</source>
        <translation>仍要保存，还是取消并重新载入？</translation>
    </message>
    <message>
        <source>%1 changed on disk. Reload it, discarding your unsaved edits, or keep yours (a save then asks before replacing it).</source>
        <translation>%1 已在磁盘上被更改。可以重新载入（丢弃您未保存的编辑），或保留您的编辑（之后保存时会先询问再替换）。</translation>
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
        <translation>文件</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos;.</source>
        <translation>请尝试“%1 --help”。</translation>
    </message>
</context>
</TS>

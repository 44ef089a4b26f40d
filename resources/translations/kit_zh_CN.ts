<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QDialogEx</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QDockTitleBar</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>QHintAdjustDlg</name>
    <message>
        <source>To Adjust</source>
        <translation>去调整</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
</context>
<context>
    <name>QIntegerParamSetCtrl</name>
    <message>
        <source>Range:%1 to %2</source>
        <translation>范围：%1 至 %2</translation>
    </message>
</context>
<context>
    <name>QKitSystem</name>
    <message>
        <source>%1 was not found.</source>
        <translation>未找到 %1。</translation>
    </message>
    <message>
        <source>No program to open %1 was found on this desktop.</source>
        <translation>此桌面上没有可打开 %1 的程序。</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>QLoadingDlg</name>
    <message>
        <source>Updating attributes. please waitting...</source>
        <translation>正在更新属性，请稍候...</translation>
    </message>
</context>
<context>
    <name>QMessageBoxDlg</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source> OK </source>
        <translation> 确定 </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Show Details</source>
        <translation>显示详情</translation>
    </message>
    <message>
        <source>Hide Details</source>
        <translation>隐藏详情</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>QPropertyLineEdit</name>
    <message>
        <source>Range: %1 to %2</source>
        <translation>范围：%1 至 %2</translation>
    </message>
    <message>
        <source>Length Limit: %1</source>
        <translation>长度限制：%1</translation>
    </message>
</context>
<context>
    <name>QSaveDoneHintDlg</name>
    <message>
        <source>View</source>
        <translation>查看</translation>
    </message>
</context>
<context>
    <name>QShowMessageDlg</name>
    <message>
        <source>Show Details</source>
        <translation>显示详情</translation>
    </message>
    <message>
        <source>Hide Details</source>
        <translation>隐藏详情</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source> OK </source>
        <translation> 确定 </translation>
    </message>
</context>
<context>
    <name>QValueText</name>
    <message>
        <source>%1 written instead of %2.</source>
        <translation>已写入 %1，而非 %2。</translation>
    </message>
    <message>
        <source>%1: %2 written instead of %3.</source>
        <translation>%1：已写入 %2，而非 %3。</translation>
    </message>
    <message>
        <source>Set to %1 instead of %2.</source>
        <translation>已设为 %1，而非 %2。</translation>
    </message>
    <message>
        <source>%1: set to %2 instead of %3.</source>
        <translation>%1：已设为 %2，而非 %3。</translation>
    </message>
</context>
</TS>

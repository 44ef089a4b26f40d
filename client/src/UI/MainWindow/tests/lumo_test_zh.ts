<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QLumoCentralWindow</name>
    <message><source>Device</source><translation>设备</translation></message>
    <message><source>Log</source><translation>日志</translation></message>
</context>
<context>
    <name>QLumoMainWindow</name>
    <message><source>Camera</source><translation>相机</translation></message>
</context>
</TS>

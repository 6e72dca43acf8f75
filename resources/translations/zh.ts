<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>str_already_running</source>
        <translation>程序已经运行！</translation>
    </message>
</context>
</TS>

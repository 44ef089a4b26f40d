<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>Free</source>
        <translation>空闲</translation>
    </message>
    <message>
        <source>In Use</source>
        <translation>占用</translation>
    </message>
    <message>
        <source>Unreachable</source>
        <translation>不可达</translation>
    </message>
    <message>
        <source>Static IP</source>
        <translation>静态IP</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>LLA</source>
        <translation>LLA</translation>
    </message>
    <message>
        <source>Getting failed!</source>
        <translation>获取失败！</translation>
    </message>
</context>
<context>
    <name>QSaveThread</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The IP address, subnet mask or default gateway is not valid.</source>
        <translation>IP地址、子网掩码或默认网关无效。</translation>
    </message>
    <message>
        <source>Failed to save the static IP address in the camera. The IP configuration type was not changed.</source>
        <translation>无法在相机中保存静态IP地址，IP配置方式未修改。</translation>
    </message>
    <message>
        <source>Modified. The device will reboot automatically.</source>
        <translation>修改成功，设备将自动重启。</translation>
    </message>
    <message>
        <source>The IP address has been used by other devices.</source>
        <translation>该IP地址已被其他设备使用。</translation>
    </message>
    <message>
        <source>Failed to modify the IP address.The camera may be in use at present.</source>
        <translation>修改IP地址失败，相机可能正在被使用。</translation>
    </message>
    <message>
        <source>Failed to modify.</source>
        <translation>修改失败。</translation>
    </message>
    <message>
        <source>The IP address, subnet mask and default gateway have been sent, but the camera could not be opened afterwards: the other settings were not saved.</source>
        <translation>IP地址、子网掩码和默认网关已发送，但之后无法打开相机：其他设置未保存。</translation>
    </message>
    <message>
        <source>Failed to change the IP configuration type.</source>
        <translation>修改IP配置方式失败。</translation>
    </message>
    <message>
        <source>Whether another device answers at the IP address could not be checked: ping is missing or not allowed to run. Only the cameras in the list were checked.</source>
        <translation>无法检查是否有其他设备在使用该IP地址：ping 程序缺失或无权运行。只检查了列表中的相机。</translation>
    </message>
    <message>
        <source>The camera did not answer the force IP command. It may have taken the new IP address: the list is refreshed.</source>
        <translation>相机未应答强制IP命令，可能已使用新的IP地址：列表将刷新。</translation>
    </message>
</context>
<context>
    <name>QSetIpAddrDlg</name>
    <message>
        <source>Modify IP Address</source>
        <translation>修改IP地址</translation>
    </message>
    <message>
        <source>&lt;p style=&apos;margin:10px; margin-left: 35px&apos;&gt;If the camera IP is not static IP address,&lt;/p&gt;&lt;p style=&apos;margin:10px&apos;&gt; the subnet mask and default gateway cannot&lt;/p&gt;&lt;p style=&apos;margin:10px&apos;&gt;be modified.&lt;/p&gt;</source>
        <translation>&lt;p style=&apos;margin:10px; margin-left: 35px&apos;&gt;如果相机IP不是静态IP地址，&lt;/p&gt;&lt;p style=&apos;margin:10px&apos;&gt;子网掩码和默认网关&lt;/p&gt;&lt;p style=&apos;margin:10px&apos;&gt;不能修改。&lt;/p&gt;</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP地址：</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>子网掩码：</translation>
    </message>
    <message>
        <source>Default Gateway:</source>
        <translation>默认网关：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Valid Range:</source>
        <translation>有效范围：</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>The IP address is not a host address of its subnet.</source>
        <translation>该IP地址不是其子网的主机地址。</translation>
    </message>
    <message>
        <source>The IP address has been used by other devices.</source>
        <translation>该IP地址已被其他设备使用。</translation>
    </message>
    <message>
        <source>Whether another device answers at the IP address could not be checked: ping is missing or not allowed to run. Use the IP address anyway?</source>
        <translation>无法检查是否有其他设备在使用该IP地址：ping 程序缺失或无权运行。仍然使用该IP地址吗？</translation>
    </message>
</context>
<context>
    <name>MainWidget</name>
    <message>
        <source>IP Configurator</source>
        <translation>IP配置工具</translation>
    </message>
    <message>
        <source>Static IP</source>
        <translation>静态IP</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>LLA</source>
        <translation>LLA</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP地址：</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>子网掩码：</translation>
    </message>
    <message>
        <source>Default Gateway:</source>
        <translation>默认网关：</translation>
    </message>
    <message>
        <source>Device User ID:</source>
        <translation>设备用户ID：</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Modify IP</source>
        <translation>修改IP</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Model Name</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>Device User ID</source>
        <translation>设备用户ID</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC地址</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>IP Configuration</source>
        <translation>IP配置</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>Model Name:</source>
        <translation>型号：</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>序列号：</translation>
    </message>
    <message>
        <source>MAC Address:</source>
        <translation>MAC地址：</translation>
    </message>
    <message>
        <source>IP Configurator:</source>
        <translation>IP配置：</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>A save is still running. Please wait until it has finished.</source>
        <translation>保存仍在进行中，请等待其完成。</translation>
    </message>
    <message>
        <source>The IP address, subnet mask or default gateway is not valid.</source>
        <translation>IP地址、子网掩码或默认网关无效。</translation>
    </message>
    <message>
        <source>The default gateway must be another address of the IP address&apos;s subnet, from %1 to %2, or 0.0.0.0 for none.</source>
        <translation>默认网关必须是IP地址所在子网中的另一个地址（%1 至 %2），无网关时填 0.0.0.0。</translation>
    </message>
    <message>
        <source>The default gateway must be an IP address, or 0.0.0.0 for none.</source>
        <translation>默认网关必须是IP地址，无网关时填 0.0.0.0。</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QAboutDlg</name>
    <message>
        <source>Name:</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>版本：</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Copyright (C) the Lumo authors. Lumo is free software,
distributed WITHOUT ANY WARRANTY under the license that came with it.</source>
        <translation>版权所有 (C) Lumo 作者。Lumo 是自由软件，
依随附的许可证发布，不提供任何担保。</translation>
    </message>
</context>
<context>
    <name>QAddCameraWidget</name>
    <message>
        <source>Camera IP Address:</source>
        <translation>相机 IP 地址：</translation>
    </message>
    <message>
        <source>Add Remote Camera</source>
        <translation>添加远程相机</translation>
    </message>
    <message>
        <source>Please make sure the IP address is valid.</source>
        <translation>请确认 IP 地址有效。</translation>
    </message>
    <message>
        <source>Failed to add the camera. Please make sure the
camera has been connected to the network.</source>
        <translation>添加相机失败。请确认
相机已连接到网络。</translation>
    </message>
</context>
<context>
    <name>QBufferCfg</name>
    <message>
        <source>Buffers for Getting Stream</source>
        <translation>取流缓存数</translation>
    </message>
    <message>
        <source>Buffers for Capture and Recording</source>
        <translation>抓图与录像缓存数</translation>
    </message>
    <message>
        <source>Buffers</source>
        <translation>缓存</translation>
    </message>
    <message>
        <source>Increasing the buffer count can make streaming 
more tolerant to missing frame, but at the 
expense of using more memory and increasing 
latency.</source>
        <translation>增加缓存数可使取流更能容忍丢帧，
但会占用更多内存，
并增加延迟。</translation>
    </message>
    <message>
        <source>Increasing the buffers can avoid dropping frame 
under high frame rate and get all the images 
during capture and recording, which may cost 
more memory.</source>
        <translation>增加缓存可避免高帧率下丢帧，
使抓图和录像时获得全部图像，
但可能占用更多内存。</translation>
    </message>
</context>
<context>
    <name>QCamera</name>
    <message>
        <source>Recording lost %1 frame(s) (%2 to %3): the save queue was full.</source>
        <translation>录像丢失 %1 帧 (%2 至 %3)：保存队列已满。</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Images captured.</source>
        <translation>图像已抓取。</translation>
    </message>
    <message>
        <source>Failed to save the captured image.(%1)</source>
        <translation>保存抓取的图像失败。(%1)</translation>
    </message>
    <message>
        <source>The live view cannot show frames of %1 x %2 pixels in pixel format 0x%3; they are still received.</source>
        <translation>实时预览无法显示像素格式为 0x%3 的 %1 x %2 像素图像；图像仍在接收。</translation>
    </message>
    <message>
        <source>A frame of %1 x %2 pixels needs %3 bytes, more than the %4 bytes one frame buffer may hold.</source>
        <translation>%1 x %2 像素的图像帧需要 %3 字节，超过单个帧缓冲区可容纳的 %4 字节。</translation>
    </message>
</context>
<context>
    <name>QClassifiedFeaturesWidget</name>
    <message>
        <source>Image Display</source>
        <translation>图像显示</translation>
    </message>
    <message>
        <source>ROI/Bandwidth</source>
        <translation>ROI/带宽</translation>
    </message>
    <message>
        <source>Triggering</source>
        <translation>触发</translation>
    </message>
    <message>
        <source>High Dynamic Range</source>
        <translation>高动态范围</translation>
    </message>
    <message>
        <source>Lookup Table</source>
        <translation>查找表</translation>
    </message>
    <message>
        <source>Embedded Information</source>
        <translation>嵌入信息</translation>
    </message>
    <message>
        <source>Camera Information</source>
        <translation>相机信息</translation>
    </message>
    <message>
        <source>Features</source>
        <translation>属性</translation>
    </message>
</context>
<context>
    <name>QDevListWidget</name>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Add Remote Camera</source>
        <translation>添加远程相机</translation>
    </message>
    <message>
        <source>Copy Information</source>
        <translation>复制信息</translation>
    </message>
    <message>
        <source>Auto-Refresh</source>
        <translation>自动刷新</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>%1

MAC:                   %2
IP Address:          %3
Subnet Mask:       %4
Default Gateway:  %5</source>
        <translation>%1

MAC 地址：  %2
IP 地址：    %3
子网掩码：  %4
默认网关：  %5</translation>
    </message>
    <message>
        <source>%1[%2]</source>
        <translation>%1[%2]</translation>
    </message>
    <message>
        <source>Model:            </source>
        <translation>型号：            </translation>
    </message>
    <message>
        <source>Model:           </source>
        <translation>型号：           </translation>
    </message>
    <message>
        <source>Serial Number:    </source>
        <translation>序列号：    </translation>
    </message>
    <message>
        <source>Version:               </source>
        <translation>版本：               </translation>
    </message>
    <message>
        <source>IP Address:         </source>
        <translation>IP 地址：         </translation>
    </message>
    <message>
        <source>Subnet Mask:      </source>
        <translation>子网掩码：      </translation>
    </message>
    <message>
        <source>GateWay:           </source>
        <translation>网关：           </translation>
    </message>
    <message>
        <source>GateWay:            </source>
        <translation>网关：            </translation>
    </message>
    <message>
        <source>MAC:                  </source>
        <translation>MAC 地址：                  </translation>
    </message>
    <message>
        <source>Vendor:    </source>
        <translation>厂商：    </translation>
    </message>
    <message>
        <source>Device GUID:     </source>
        <translation>设备 GUID：     </translation>
    </message>
    <message>
        <source>(Unreachable)</source>
        <translation>(不可达)</translation>
    </message>
    <message>
        <source>Please disconnect the camera before deleting it.</source>
        <translation>请先断开相机再删除。</translation>
    </message>
    <message>
        <source>Editing IP address failed. The device may be
in use by others.</source>
        <translation>修改 IP 地址失败。设备可能
正被其他程序使用。</translation>
    </message>
</context>
<context>
    <name>QEmbeddedWidget</name>
    <message>
        <source>Timestamp</source>
        <translation>时间戳</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation>曝光时间</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>White Balance</source>
        <translation>白平衡</translation>
    </message>
    <message>
        <source>Frame Number</source>
        <translation>帧号</translation>
    </message>
    <message>
        <source>Triggering Number</source>
        <translation>触发计数</translation>
    </message>
    <message>
        <source>Alarm Input/Output</source>
        <translation>报警输入/输出</translation>
    </message>
    <message>
        <source>ROI</source>
        <translation>ROI</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Embedded Information</source>
        <translation>嵌入信息</translation>
    </message>
</context>
<context>
    <name>QEmbededdedImgInfoWidget</name>
    <message>
        <source>Timestamp</source>
        <translation>时间戳</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>曝光</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>White Balance</source>
        <translation>白平衡</translation>
    </message>
    <message>
        <source>Frame Number</source>
        <translation>帧号</translation>
    </message>
    <message>
        <source>Triggering Number</source>
        <translation>触发计数</translation>
    </message>
    <message>
        <source>Alarm Input/Output</source>
        <translation>报警输入/输出</translation>
    </message>
    <message>
        <source>ROI</source>
        <translation>ROI</translation>
    </message>
</context>
<context>
    <name>QFeatureDescIndex</name>
    <message>
        <source>Min:</source>
        <translation>最小值：</translation>
    </message>
    <message>
        <source>Max:</source>
        <translation>最大值：</translation>
    </message>
    <message>
        <source>Inc:</source>
        <translation>步长：</translation>
    </message>
    <message>
        <source>Enum Entry Name:</source>
        <translation>枚举项名称：</translation>
    </message>
    <message>
        <source>Enum Entry Value:</source>
        <translation>枚举项值：</translation>
    </message>
    <message>
        <source>Name Space:</source>
        <translation>命名空间：</translation>
    </message>
    <message>
        <source>Visibility:</source>
        <translation>可见性：</translation>
    </message>
    <message>
        <source>Node Name:</source>
        <translation>节点名称：</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>类型：</translation>
    </message>
    <message>
        <source>Streamable:</source>
        <translation>可流化：</translation>
    </message>
</context>
<context>
    <name>QFeaturesLoadSaveThread</name>
    <message>
        <source>The camera has no feature values to save.</source>
        <translation>相机没有可保存的属性值。</translation>
    </message>
</context>
<context>
    <name>QFileAccessDlg</name>
    <message>
        <source>Camera file:</source>
        <translation>相机文件：</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>上传</translation>
    </message>
    <message>
        <source>Camera File Access</source>
        <translation>相机文件访问</translation>
    </message>
</context>
<context>
    <name>QForceIPWidget</name>
    <message>
        <source>Editing IP address to make device reachable.</source>
        <translation>修改 IP 地址使设备可达。</translation>
    </message>
    <message>
        <source>IP address:</source>
        <translation>IP 地址：</translation>
    </message>
    <message>
        <source>Edit IP Address</source>
        <translation>修改 IP 地址</translation>
    </message>
    <message>
        <source>Please make sure the IP address is valid.</source>
        <translation>请确认 IP 地址有效。</translation>
    </message>
    <message>
        <source>The IP address is used by other device.</source>
        <translation>该 IP 地址已被其他设备使用。</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Could not check whether the IP address is free:
ping cannot run here. Use it anyway?</source>
        <translation>无法检查该 IP 地址是否空闲：
此处无法运行 ping。仍要使用吗？</translation>
    </message>
</context>
<context>
    <name>QFunction</name>
    <message>
        <source>Operation failed.</source>
        <translation>操作失败。</translation>
    </message>
    <message>
        <source>Application memory failed.</source>
        <translation>申请内存失败。</translation>
    </message>
    <message>
        <source>Startup thread failed.</source>
        <translation>启动线程失败。</translation>
    </message>
    <message>
        <source>Null pointer return.</source>
        <translation>返回空指针。</translation>
    </message>
    <message>
        <source>Failed to create the device.</source>
        <translation>创建设备失败。</translation>
    </message>
    <message>
        <source>Failed to connect the camera.</source>
        <translation>连接相机失败。</translation>
    </message>
    <message>
        <source>Failed to get the XML file.</source>
        <translation>获取 XML 文件失败。</translation>
    </message>
    <message>
        <source>Failed to get the frame data.</source>
        <translation>获取帧数据失败。</translation>
    </message>
    <message>
        <source>Failed to start capturing.</source>
        <translation>开始采集失败。</translation>
    </message>
    <message>
        <source>Failed to stop capturing.</source>
        <translation>停止采集失败。</translation>
    </message>
    <message>
        <source>Failed to get TL proxy.</source>
        <translation>获取传输层代理失败。</translation>
    </message>
    <message>
        <source>Failed to generate node mapping.</source>
        <translation>生成节点映射失败。</translation>
    </message>
    <message>
        <source>Failed to display the image in the specified region of selected window.</source>
        <translation>无法在所选窗口的指定区域显示图像。</translation>
    </message>
    <message>
        <source>Failed to get the color.</source>
        <translation>获取颜色失败。</translation>
    </message>
    <message>
        <source>Failed to get the device information.</source>
        <translation>获取设备信息失败。</translation>
    </message>
    <message>
        <source>Opening XML file failed.</source>
        <translation>打开 XML 文件失败。</translation>
    </message>
    <message>
        <source>The live view is not enabled.</source>
        <translation>未开启实时预览。</translation>
    </message>
    <message>
        <source>Pixel format is not supported.</source>
        <translation>不支持该像素格式。</translation>
    </message>
    <message>
        <source>Saving picture failed.</source>
        <translation>保存图片失败。</translation>
    </message>
    <message>
        <source>Failed to create handle of stream media library.</source>
        <translation>创建流媒体库句柄失败。</translation>
    </message>
    <message>
        <source>The device is unreachable. Please modify its IP address with IP configurator.</source>
        <translation>设备不可达。请使用 IP 配置工具修改其 IP 地址。</translation>
    </message>
    <message>
        <source>Please ensure that device is inserted in the USB 3.0 port of the PC.</source>
        <translation>请确认设备已插在电脑的 USB 3.0 接口上。</translation>
    </message>
    <message>
        <source>No frame data.</source>
        <translation>无帧数据。</translation>
    </message>
    <message>
        <source>File operation failed.Please make sure HDD is not full.</source>
        <translation>文件操作失败。请确认硬盘空间未满。</translation>
    </message>
    <message>
        <source>Invalid path.</source>
        <translation>路径无效。</translation>
    </message>
    <message>
        <source>No permission.</source>
        <translation>没有权限。</translation>
    </message>
    <message>
        <source>No support image format.</source>
        <translation>不支持的图像格式。</translation>
    </message>
    <message>
        <source>Incorrect or invalid handle.</source>
        <translation>句柄错误或无效。</translation>
    </message>
    <message>
        <source>Not supported.</source>
        <translation>不支持。</translation>
    </message>
    <message>
        <source>Buffer is full.The resolution is not supported.</source>
        <translation>缓存已满。不支持该分辨率。</translation>
    </message>
    <message>
        <source>Calling function error.</source>
        <translation>函数调用顺序错误。</translation>
    </message>
    <message>
        <source>Incorrect parameters.</source>
        <translation>参数错误。</translation>
    </message>
    <message>
        <source>Failed to get the resource..</source>
        <translation>获取资源失败。</translation>
    </message>
    <message>
        <source>Network error. Please modify the camera IP address with IP configurator to ensure the camera is reachable.</source>
        <translation>网络错误。请使用 IP 配置工具修改相机 IP 地址，确保相机可达。</translation>
    </message>
    <message>
        <source>No data.</source>
        <translation>无数据。</translation>
    </message>
    <message>
        <source>Precondition error or the running environment has changed. Please ensure that the device is not in use.</source>
        <translation>前置条件错误或运行环境已改变。请确认设备未被占用。</translation>
    </message>
    <message>
        <source>Packet error.</source>
        <translation>数据包错误。</translation>
    </message>
    <message>
        <source>Version error. Please ensure the driver version and SDK version match exactly.</source>
        <translation>版本错误。请确认驱动版本与 SDK 版本完全匹配。</translation>
    </message>
    <message>
        <source>IP address conflicted. Please check whether there is camera with the same IP address in the subnet.</source>
        <translation>IP 地址冲突。请检查子网中是否有相同 IP 地址的相机。</translation>
    </message>
    <message>
        <source>GenIcam: General error.</source>
        <translation>GenICam：通用错误。</translation>
    </message>
    <message>
        <source>GenIcam: Invalid parameter.</source>
        <translation>GenICam：参数无效。</translation>
    </message>
    <message>
        <source>GenIcam: Parameter is out of range.</source>
        <translation>GenICam：参数超出范围。</translation>
    </message>
    <message>
        <source>GenIcam: Attribute error.</source>
        <translation>GenICam：属性错误。</translation>
    </message>
    <message>
        <source>GenIcam: Running environment error.</source>
        <translation>GenICam：运行环境错误。</translation>
    </message>
    <message>
        <source>GenIcam: Logical error.</source>
        <translation>GenICam：逻辑错误。</translation>
    </message>
    <message>
        <source>GenIcam: Access permission error.</source>
        <translation>GenICam：访问权限错误。</translation>
    </message>
    <message>
        <source>GenIcam: Timeout.</source>
        <translation>GenICam：超时。</translation>
    </message>
    <message>
        <source>GenIcam: Transforming error.</source>
        <translation>GenICam：转换错误。</translation>
    </message>
    <message>
        <source>Invalid address.</source>
        <translation>地址无效。</translation>
    </message>
    <message>
        <source>The address is read only.</source>
        <translation>该地址只读。</translation>
    </message>
    <message>
        <source>Failed to get the permission. The device is in use.</source>
        <translation>获取权限失败。设备已被占用。</translation>
    </message>
    <message>
        <source>Failed to connect the camera. Network error.</source>
        <translation>连接相机失败。网络错误。</translation>
    </message>
    <message>
        <source>Unknown error. Failed to connect the camera.</source>
        <translation>未知错误。连接相机失败。</translation>
    </message>
</context>
<context>
    <name>QGeneralCfgWidget</name>
    <message>
        <source>User Level</source>
        <translation>用户级别</translation>
    </message>
    <message>
        <source>Beginner</source>
        <translation>初级</translation>
    </message>
    <message>
        <source>Expert</source>
        <translation>专家</translation>
    </message>
    <message>
        <source>Guru</source>
        <translation>大师</translation>
    </message>
    <message>
        <source>Application Options</source>
        <translation>应用程序选项</translation>
    </message>
    <message>
        <source>Camera List Auto-Refresh</source>
        <translation>相机列表自动刷新</translation>
    </message>
</context>
<context>
    <name>QHDRWidget</name>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>HDR Image 1</source>
        <translation>HDR 图像 1</translation>
    </message>
    <message>
        <source>HDR Image 2</source>
        <translation>HDR 图像 2</translation>
    </message>
    <message>
        <source>HDR Image 3</source>
        <translation>HDR 图像 3</translation>
    </message>
    <message>
        <source>HDR Image 4</source>
        <translation>HDR 图像 4</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>Shutter</source>
        <translation>快门</translation>
    </message>
</context>
<context>
    <name>QImageDisplayWidget</name>
    <message>
        <source>Basic</source>
        <translation>基本</translation>
    </message>
    <message>
        <source>AOI</source>
        <translation>AOI</translation>
    </message>
    <message>
        <source>Bayer</source>
        <translation>Bayer</translation>
    </message>
    <message>
        <source>Frame Rate (fps)</source>
        <translation>采集帧率 (fps)</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation>曝光时间</translation>
    </message>
    <message>
        <source>Gain (dB)</source>
        <translation>增益 (dB)</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>伽马</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>锐度</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色调</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>饱和度</translation>
    </message>
    <message>
        <source>Enable   </source>
        <translation>启用   </translation>
    </message>
    <message>
        <source>White Balance</source>
        <translation>白平衡</translation>
    </message>
    <message>
        <source>W.B(Red)</source>
        <translation>白平衡(红)</translation>
    </message>
    <message>
        <source>W.B(Green)</source>
        <translation>白平衡(绿)</translation>
    </message>
    <message>
        <source>W.B(Blue)</source>
        <translation>白平衡(蓝)</translation>
    </message>
    <message>
        <source>AOI Option</source>
        <translation>AOI 选项</translation>
    </message>
    <message>
        <source>AOI Usage Intensity</source>
        <translation>AOI 用于亮度</translation>
    </message>
    <message>
        <source>AOI Usage White Balance</source>
        <translation>AOI 用于白平衡</translation>
    </message>
    <message>
        <source>AOI Width</source>
        <translation>AOI 宽度</translation>
    </message>
    <message>
        <source>AOI Height</source>
        <translation>AOI 高度</translation>
    </message>
    <message>
        <source>AOI Offset X</source>
        <translation>AOI 偏移 X</translation>
    </message>
    <message>
        <source>AOI Offset Y</source>
        <translation>AOI 偏移 Y</translation>
    </message>
    <message>
        <source>Interpolation Method</source>
        <translation>插值方法</translation>
    </message>
    <message>
        <source>Nearest Neighbor</source>
        <translation>最近邻</translation>
    </message>
    <message>
        <source> Bilinear</source>
        <translation> 双线性</translation>
    </message>
    <message>
        <source>Hamilton</source>
        <translation>汉密尔顿</translation>
    </message>
    <message>
        <source>Failed to set the feature.</source>
        <translation>设置属性失败。</translation>
    </message>
    <message>
        <source>Node &apos;%1&apos;:failed to save value &apos;%2&apos;. %3</source>
        <translation>节点 '%1'：保存值 '%2' 失败。%3</translation>
    </message>
</context>
<context>
    <name>QInfoShowWidget</name>
    <message>
        <source>Serial Number</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>Vendor</source>
        <translation>厂商</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>固件版本</translation>
    </message>
    <message>
        <source>Device User ID</source>
        <translation>设备用户 ID</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC 地址</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 地址</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>Default Gateway</source>
        <translation>默认网关</translation>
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
        <source>IP Assigment</source>
        <translation>IP 配置方式</translation>
    </message>
    <message>
        <source>Basic Information</source>
        <translation>基本信息</translation>
    </message>
    <message>
        <source>Network Information</source>
        <translation>网络信息</translation>
    </message>
    <message>
        <source>Copy to Clipboard</source>
        <translation>复制到剪贴板</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>已启用</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>已禁用</translation>
    </message>
</context>
<context>
    <name>QLUTDrawWidget</name>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>输出</translation>
    </message>
</context>
<context>
    <name>QLUTWidget</name>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>Camera Operation</source>
        <translation>相机操作</translation>
    </message>
    <message>
        <source>Line Style</source>
        <translation>曲线类型</translation>
    </message>
    <message>
        <source>File Operation</source>
        <translation>文件操作</translation>
    </message>
    <message>
        <source>Load from Camera</source>
        <translation>从相机读取</translation>
    </message>
    <message>
        <source>Apply to Camera</source>
        <translation>应用到相机</translation>
    </message>
    <message>
        <source>Fold Line</source>
        <translation>折线</translation>
    </message>
    <message>
        <source>Smooth Line</source>
        <translation>平滑曲线</translation>
    </message>
    <message>
        <source>Free Line</source>
        <translation>自由曲线</translation>
    </message>
    <message>
        <source>Import from File</source>
        <translation>从文件导入</translation>
    </message>
    <message>
        <source>Export to File</source>
        <translation>导出到文件</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Loading from camera completed.</source>
        <translation>从相机读取完成。</translation>
    </message>
    <message>
        <source>Failed to load from camera.</source>
        <translation>从相机读取失败。</translation>
    </message>
    <message>
        <source>Applied to camera successfully.</source>
        <translation>已成功应用到相机。</translation>
    </message>
    <message>
        <source>Failed to apply to camera.</source>
        <translation>应用到相机失败。</translation>
    </message>
    <message>
        <source>Save as txt File</source>
        <translation>另存为 txt 文件</translation>
    </message>
    <message>
        <source>txt File (*.txt)</source>
        <translation>txt 文件 (*.txt)</translation>
    </message>
    <message>
        <source>Exporting to file completed.</source>
        <translation>导出到文件完成。</translation>
    </message>
    <message>
        <source>Open txt File</source>
        <translation>打开 txt 文件</translation>
    </message>
    <message>
        <source>txt Files (*.txt)</source>
        <translation>txt 文件 (*.txt)</translation>
    </message>
    <message>
        <source>Failed to import file. Incorrect file format.</source>
        <translation>导入文件失败。文件格式不正确。</translation>
    </message>
    <message>
        <source>Importing from file completed.</source>
        <translation>从文件导入完成。</translation>
    </message>
</context>
<context>
    <name>QLumoCentralWindow</name>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Feature</source>
        <translation>属性</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Embedded Information</source>
        <translation>嵌入信息</translation>
    </message>
    <message>
        <source>Connecting camera failed.</source>
        <translation>连接相机失败。</translation>
    </message>
    <message>
        <source>Connecting %1 failed.(%2)</source>
        <translation>连接 %1 失败。(%2)</translation>
    </message>
    <message>
        <source>%1 connected.</source>
        <translation>%1 已连接。</translation>
    </message>
    <message>
        <source>The network speed is less than 1.0 Gbps.
Please check the network connection.</source>
        <translation>网络速率低于 1.0 Gbps。
请检查网络连接。</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Disconnecting %1 failed: %2</source>
        <translation>断开 %1 失败：%2</translation>
    </message>
    <message>
        <source>%1 disconnected.</source>
        <translation>%1 已断开。</translation>
    </message>
    <message>
        <source>Failed to start live view.</source>
        <translation>开启实时预览失败。</translation>
    </message>
    <message>
        <source>%1 failed to start live view. (%2)</source>
        <translation>%1 开启实时预览失败。(%2)</translation>
    </message>
    <message>
        <source>%1 started live view.</source>
        <translation>%1 已开启实时预览。</translation>
    </message>
    <message>
        <source>%1 stopped the live view.</source>
        <translation>%1 已停止实时预览。</translation>
    </message>
    <message>
        <source>%1 failed to stop the live view. (%2)</source>
        <translation>%1 停止实时预览失败。(%2)</translation>
    </message>
    <message>
        <source>Failed to open the attribute settings. 
Please stop recording first.</source>
        <translation>无法打开属性设置。
请先停止录像。</translation>
    </message>
    <message>
        <source>Failed to open the attribute settings. Please stop capturing first.</source>
        <translation>无法打开属性设置。请先停止抓图。</translation>
    </message>
    <message>
        <source>Failed to open the Option window.</source>
        <translation>无法打开选项窗口。</translation>
    </message>
    <message>
        <source>Save GenIcam File</source>
        <translation>保存 GenICam 文件</translation>
    </message>
    <message>
        <source>File (*.xml)</source>
        <translation>文件 (*.xml)</translation>
    </message>
    <message>
        <source>Failed to save the GenIcam file.</source>
        <translation>保存 GenICam 文件失败。</translation>
    </message>
    <message>
        <source>Failed to start %1.</source>
        <translation>启动 %1 失败。</translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation>保存图像</translation>
    </message>
    <message>
        <source>Images (*.bmp);;RawData (*.raw);;Images (*.jpg)</source>
        <translation>图像 (*.bmp);;原始数据 (*.raw);;图像 (*.jpg)</translation>
    </message>
    <message>
        <source>This file is hidden files.</source>
        <translation>该文件为隐藏文件。</translation>
    </message>
    <message>
        <source>Images captured.</source>
        <translation>图像已抓取。</translation>
    </message>
    <message>
        <source>Failed to save the captured image.</source>
        <translation>保存抓取的图像失败。</translation>
    </message>
    <message>
        <source>Failed to save the captured image. (%1)</source>
        <translation>保存抓取的图像失败。(%1)</translation>
    </message>
    <message>
        <source>No picture saved.</source>
        <translation>未保存任何图片。</translation>
    </message>
    <message>
        <source>Save Record</source>
        <translation>保存录像</translation>
    </message>
    <message>
        <source>RawData(*.raw)</source>
        <translation>原始数据(*.raw)</translation>
    </message>
    <message>
        <source>Recording failed.</source>
        <translation>录像失败。</translation>
    </message>
    <message>
        <source>Recording failed. (%1)</source>
        <translation>录像失败。(%1)</translation>
    </message>
    <message>
        <source>Recording failed.No data.</source>
        <translation>录像失败。无数据。</translation>
    </message>
    <message>
        <source>Video files saved.</source>
        <translation>视频文件已保存。</translation>
    </message>
    <message>
        <source>The packet loss is too much.Please adjust the bandwidth.</source>
        <translation>丢包过多。请调整带宽。</translation>
    </message>
</context>
<context>
    <name>QLumoMainWindow</name>
    <message>
        <source>Capture and Save</source>
        <translation>抓图并保存</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Fit to Window</source>
        <translation>适应窗口</translation>
    </message>
    <message>
        <source>Actual Size</source>
        <translation>实际大小</translation>
    </message>
    <message>
        <source>30 fps</source>
        <translation>30 fps</translation>
    </message>
    <message>
        <source>60 fps</source>
        <translation>60 fps</translation>
    </message>
    <message>
        <source>Disable Display</source>
        <translation>关闭显示</translation>
    </message>
    <message>
        <source>Connect Camera</source>
        <translation>连接相机</translation>
    </message>
    <message>
        <source>Start Acquisition</source>
        <translation>开始采集</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>开始录像</translation>
    </message>
    <message>
        <source>Import Features</source>
        <translation>导入属性</translation>
    </message>
    <message>
        <source>Export Features</source>
        <translation>导出属性</translation>
    </message>
    <message>
        <source>Add Remote Camera</source>
        <translation>添加远程相机</translation>
    </message>
    <message>
        <source>Save GenIcam XML</source>
        <translation>保存 GenICam XML</translation>
    </message>
    <message>
        <source>Feature</source>
        <translation>属性</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>IP Configurator</source>
        <translation>IP 配置工具</translation>
    </message>
    <message>
        <source>Firmware Updater</source>
        <translation>固件升级工具</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>User Manual</source>
        <translation>用户手册</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>View</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>Display Mode</source>
        <translation>显示模式</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>相机</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Lang</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Disconnect Camera</source>
        <translation>断开相机</translation>
    </message>
    <message>
        <source>Stop Acquisition</source>
        <translation>停止采集</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>停止录像</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Exit the client?</source>
        <translation>确定退出客户端？</translation>
    </message>
</context>
<context>
    <name>QLumoToolBar</name>
    <message>
        <source>Connect Camera</source>
        <translation>连接相机</translation>
    </message>
    <message>
        <source>Capture and Save</source>
        <translation>抓图并保存</translation>
    </message>
    <message>
        <source>Start Acquisition</source>
        <translation>开始采集</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>开始录像</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Fit to Window</source>
        <translation>适应窗口</translation>
    </message>
    <message>
        <source>Actual Size</source>
        <translation>实际大小</translation>
    </message>
    <message>
        <source>Control Toolbar</source>
        <translation>控制工具栏</translation>
    </message>
    <message>
        <source>Disconnect Camera</source>
        <translation>断开相机</translation>
    </message>
    <message>
        <source>Stop Live View</source>
        <translation>停止实时预览</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>停止录像</translation>
    </message>
</context>
<context>
    <name>QMessageLogMngWidget</name>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>级别</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>排序方式</translation>
    </message>
    <message>
        <source>Level: </source>
        <translation>级别： </translation>
    </message>
    <message>
        <source>Source: </source>
        <translation>来源： </translation>
    </message>
    <message>
        <source>Time: </source>
        <translation>时间： </translation>
    </message>
    <message>
        <source>Message: </source>
        <translation>消息： </translation>
    </message>
</context>
<context>
    <name>QMessageLogWidget</name>
    <message>
        <source>Critical</source>
        <translation>严重</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>Level: </source>
        <translation>级别： </translation>
    </message>
    <message>
        <source>Source: </source>
        <translation>来源： </translation>
    </message>
    <message>
        <source>Time: </source>
        <translation>时间： </translation>
    </message>
    <message>
        <source>Message: </source>
        <translation>消息： </translation>
    </message>
    <message>
        <source>Level:</source>
        <translation>级别：</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>来源：</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>时间：</translation>
    </message>
    <message>
        <source>Message:</source>
        <translation>消息：</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Copy All</source>
        <translation>全部复制</translation>
    </message>
    <message>
        <source>Clear Message Log</source>
        <translation>清空消息日志</translation>
    </message>
</context>
<context>
    <name>QNetworkCfg</name>
    <message>
        <source>Packet Size: -- B</source>
        <translation>包大小：-- B</translation>
    </message>
    <message>
        <source>Packet Delay: -- ms</source>
        <translation>包延时：-- ms</translation>
    </message>
    <message>
        <source>Packet Size: %1 B</source>
        <translation>包大小：%1 B</translation>
    </message>
    <message>
        <source>Packet Delay: %1 ms</source>
        <translation>包延时：%1 ms</translation>
    </message>
    <message>
        <source>Automatic Network Detection</source>
        <translation>自动网络检测</translation>
    </message>
    <message>
        <source>Enable to set the Packet Size value automatically according to the network when
the camera is connected.</source>
        <translation>启用后，连接相机时根据网络状况
自动设置包大小。</translation>
    </message>
    <message>
        <source>Automatic Drop Frame</source>
        <translation>自动丢帧</translation>
    </message>
    <message>
        <source>Enable to drop the frame automatically if packet is lost during frame transmission,
and add one to the Errors in the status toolbar.</source>
        <translation>启用后，帧传输中发生丢包时自动丢弃该帧，
并使状态栏中的错误数加一。</translation>
    </message>
    <message>
        <source>Bandwidth Control</source>
        <translation>带宽控制</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The GigE driver is enabled.</source>
        <translation>GigE 驱动已启用。</translation>
    </message>
    <message>
        <source>The GigE driver is not enabled or uninstalled.</source>
        <translation>GigE 驱动未启用或未安装。</translation>
    </message>
</context>
<context>
    <name>QOptionsWidget</name>
    <message>
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>网络</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>缓存</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>选项</translation>
    </message>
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
    <name>QPrevStatusBar</name>
    <message>
        <source>Image:%1</source>
        <translation>图像：%1</translation>
    </message>
    <message>
        <source>LineRate: --Hz</source>
        <translation>行频：--Hz</translation>
    </message>
    <message>
        <source>AcquisitionRate: --fps</source>
        <translation>采集帧率：--fps</translation>
    </message>
    <message>
        <source>Image: --</source>
        <translation>图像：--</translation>
    </message>
    <message>
        <source>BW: --</source>
        <translation>带宽：--</translation>
    </message>
    <message>
        <source>Resolution: --x--</source>
        <translation>分辨率：--x--</translation>
    </message>
    <message>
        <source>Error: --</source>
        <translation>错误：--</translation>
    </message>
    <message>
        <source>LostPacket: --</source>
        <translation>丢包：--</translation>
    </message>
    <message>
        <source>DisplayRate: --</source>
        <translation>显示帧率：--</translation>
    </message>
    <message>
        <source>Location: --,--</source>
        <translation>位置：--,--</translation>
    </message>
    <message>
        <source>Zoom: --%</source>
        <translation>缩放：--%</translation>
    </message>
    <message>
        <source>Temperature: --</source>
        <translation>温度：--</translation>
    </message>
</context>
<context>
    <name>QPrevTitleBar</name>
    <message>
        <source>Capturing...</source>
        <translation>正在抓图...</translation>
    </message>
</context>
<context>
    <name>QPreviewWidget</name>
    <message>
        <source>Zoom: %1%</source>
        <translation>缩放：%1%</translation>
    </message>
</context>
<context>
    <name>QROISettingWidget</name>
    <message>
        <source>ROI Option</source>
        <translation>ROI 选项</translation>
    </message>
    <message>
        <source>ROI</source>
        <translation>ROI</translation>
    </message>
    <message>
        <source>Pixel Format</source>
        <translation>像素格式</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>范围</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>上</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高度</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Binning</source>
        <translation>像素合并</translation>
    </message>
    <message>
        <source>Packet Size</source>
        <translation>包大小</translation>
    </message>
    <message>
        <source>Packet Delay</source>
        <translation>包延时</translation>
    </message>
    <message>
        <source>Image Information</source>
        <translation>图像信息</translation>
    </message>
    <message>
        <source>Maximum Image Size:</source>
        <translation>最大图像尺寸：</translation>
    </message>
    <message>
        <source>Image Size Unit:</source>
        <translation>图像尺寸步长：</translation>
    </message>
    <message>
        <source>Image Offset Unit:</source>
        <translation>图像偏移步长：</translation>
    </message>
    <message>
        <source>Pre color processing subsampling:</source>
        <translation>色彩处理前下采样：</translation>
    </message>
    <message>
        <source>Post color processing subsampling:</source>
        <translation>色彩处理后下采样：</translation>
    </message>
    <message>
        <source>Standard binning:</source>
        <translation>标准像素合并：</translation>
    </message>
    <message>
        <source>Bayer binning:</source>
        <translation>Bayer 像素合并：</translation>
    </message>
    <message>
        <source>Columns:</source>
        <translation>列：</translation>
    </message>
    <message>
        <source>Rows:</source>
        <translation>行：</translation>
    </message>
    <message>
        <source>Bandwidth Information</source>
        <translation>带宽信息</translation>
    </message>
    <message>
        <source>Image Size:</source>
        <translation>图像大小：</translation>
    </message>
    <message>
        <source>Estimated Bandwidth:</source>
        <translation>估计带宽：</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Recommended PacketSize Value: %1.</source>
        <translation>推荐包大小：%1。</translation>
    </message>
    <message>
        <source>Failed to set the feature.</source>
        <translation>设置属性失败。</translation>
    </message>
    <message>
        <source>Node &apos;%1&apos;:failed to save value &apos;%2&apos;. %3</source>
        <translation>节点 '%1'：保存值 '%2' 失败。%3</translation>
    </message>
</context>
<context>
    <name>QRecordingCfg</name>
    <message>
        <source>Second(s)</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>Minute(s)</source>
        <translation>分钟</translation>
    </message>
    <message>
        <source>Hour(s)</source>
        <translation>小时</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>普通</translation>
    </message>
    <message>
        <source>Better</source>
        <translation>较好</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>最好</translation>
    </message>
    <message>
        <source>Saving Path:</source>
        <translation>保存路径：</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Continuous Capturing</source>
        <translation>连续抓图</translation>
    </message>
    <message>
        <source>Video Format:</source>
        <translation>视频格式：</translation>
    </message>
    <message>
        <source>Video Quality:</source>
        <translation>视频质量：</translation>
    </message>
    <message>
        <source>Playback Speed:</source>
        <translation>播放速度：</translation>
    </message>
    <message>
        <source>Original Frame Rate</source>
        <translation>原始帧率</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>fps</source>
        <translation>fps</translation>
    </message>
    <message>
        <source>Picture Format:</source>
        <translation>图片格式：</translation>
    </message>
    <message>
        <source>Image Quality:</source>
        <translation>图像质量：</translation>
    </message>
    <message>
        <source>File Naming Rule:</source>
        <translation>文件命名规则：</translation>
    </message>
    <message>
        <source>Prefix:</source>
        <translation>前缀：</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>格式：</translation>
    </message>
    <message>
        <source>Date and Time</source>
        <translation>日期和时间</translation>
    </message>
    <message>
        <source>Increasing No.</source>
        <translation>递增序号</translation>
    </message>
    <message>
        <source>Capturing Mode</source>
        <translation>抓图模式</translation>
    </message>
    <message>
        <source>Capture by Frame</source>
        <translation>按帧抓图</translation>
    </message>
    <message>
        <source>Capture Every</source>
        <translation>每隔</translation>
    </message>
    <message>
        <source>Frame(s)</source>
        <translation>帧</translation>
    </message>
    <message>
        <source>Stop Capturing after</source>
        <translation>共抓取</translation>
    </message>
    <message>
        <source> Frame(s)</source>
        <translation> 帧</translation>
    </message>
    <message>
        <source>Capture by Time</source>
        <translation>按时间抓图</translation>
    </message>
</context>
<context>
    <name>QRenderWidget</name>
    <message>
        <source>Error: --</source>
        <translation>错误：--</translation>
    </message>
    <message>
        <source>LostPacket: --</source>
        <translation>丢包：--</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>错误：%1</translation>
    </message>
    <message>
        <source>LostPacket: %1</source>
        <translation>丢包：%1</translation>
    </message>
    <message>
        <source>DisplayRate: --fps</source>
        <translation>显示帧率：--fps</translation>
    </message>
    <message>
        <source>DisplayRate:</source>
        <translation>显示帧率：</translation>
    </message>
    <message>
        <source>LineRate: </source>
        <translation>行频： </translation>
    </message>
    <message>
        <source>AcquisitionRate: --fps</source>
        <translation>采集帧率：--fps</translation>
    </message>
    <message>
        <source>AcquisitionRate:</source>
        <translation>采集帧率：</translation>
    </message>
    <message>
        <source>BW: --</source>
        <translation>带宽：--</translation>
    </message>
    <message>
        <source>BW:</source>
        <translation>带宽：</translation>
    </message>
    <message>
        <source>Temperature: </source>
        <translation>温度： </translation>
    </message>
    <message>
        <source>Locate: %1, %2</source>
        <translation>位置：%1, %2</translation>
    </message>
    <message>
        <source>Locate: --, --</source>
        <translation>位置：--, --</translation>
    </message>
</context>
<context>
    <name>QStatusItemSelectWidget</name>
    <message>
        <source>Line Rate</source>
        <translation>行频</translation>
    </message>
    <message>
        <source>Acquisition Rate</source>
        <translation>采集帧率</translation>
    </message>
    <message>
        <source>Image Number</source>
        <translation>图像数</translation>
    </message>
    <message>
        <source>Bandwidth</source>
        <translation>带宽</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>Errors</source>
        <translation>错误数</translation>
    </message>
    <message>
        <source>Packets Lost</source>
        <translation>丢包数</translation>
    </message>
    <message>
        <source>Display Rate</source>
        <translation>显示帧率</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <source>YUV</source>
        <translation>YUV</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>缩放</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
</context>
<context>
    <name>QTriggerWidget</name>
    <message>
        <source>Trigger Option</source>
        <translation>触发选项</translation>
    </message>
    <message>
        <source>Trigger Mode</source>
        <translation>触发模式</translation>
    </message>
    <message>
        <source>Trigger Source</source>
        <translation>触发源</translation>
    </message>
    <message>
        <source>Trigger Activation</source>
        <translation>触发极性</translation>
    </message>
    <message>
        <source>Line Option</source>
        <translation>线路选项</translation>
    </message>
    <message>
        <source>Line Mode</source>
        <translation>线路模式</translation>
    </message>
    <message>
        <source>Trigger Delay</source>
        <translation>触发延迟</translation>
    </message>
    <message>
        <source>μs</source>
        <translation>μs</translation>
    </message>
    <message>
        <source>Min. Trigger Delay:</source>
        <translation>最小触发延迟：</translation>
    </message>
    <message>
        <source>Max. Trigger Delay:</source>
        <translation>最大触发延迟：</translation>
    </message>
    <message>
        <source>Software Triggering</source>
        <translation>软触发</translation>
    </message>
    <message>
        <source>Fixed Interval</source>
        <translation>固定间隔</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
</context>
<context>
    <name>QWidget</name>
    <message>
        <source>The favorites file cannot be read; favorites start empty.</source>
        <translation>无法读取收藏夹文件，收藏夹为空。</translation>
    </message>
    <message>
        <source>User Level:</source>
        <translation>用户级别：</translation>
    </message>
    <message>
        <source>Guru</source>
        <translation>大师</translation>
    </message>
    <message>
        <source>Expert</source>
        <translation>专家</translation>
    </message>
    <message>
        <source>Beginner</source>
        <translation>初级</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Feature Description</source>
        <translation>属性描述</translation>
    </message>
    <message>
        <source>Feature</source>
        <translation>属性</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Add to Favorites</source>
        <translation>添加到收藏夹</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Remove All</source>
        <translation>全部移除</translation>
    </message>
    <message>
        <source>Attribute Description</source>
        <translation>属性描述</translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation>属性</translation>
    </message>
    <message>
        <source>Creating Favorites failed.</source>
        <translation>创建收藏夹失败。</translation>
    </message>
    <message>
        <source>True</source>
        <translation>是</translation>
    </message>
    <message>
        <source>False</source>
        <translation>否</translation>
    </message>
</context>
</TS>

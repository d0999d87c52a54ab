#pragma once
// The texts the line list view and the line choice show.

namespace tamsor::lines {

// status word of a normal line
inline constexpr const char* kStatusNormalWord = "正常";
// status word of an abandoned line (never listed)
inline constexpr const char* kStatusAbandonedWord = "遗弃";
// status word of any other status
inline constexpr const char* kStatusFaultWord = "故障";
inline constexpr const char* kHeadingProvince = "省份";
inline constexpr const char* kHeadingCity = "城市";
inline constexpr const char* kHeadingIsp = "运营商";
inline constexpr const char* kHeadingStatus = "状态";
inline constexpr const char* kHeadingServer = "服务器";
inline constexpr const char* kHeadingStaticIp = "静态ip";
inline constexpr const char* kHeadingLatency = "延迟";
// the province label before any pick
inline constexpr const char* kAllProvinces = "全部";
// written when a fill starts
inline constexpr const char* kFetchingLinesText = "正在获取线路数据，请稍候...";
// written when a fill ends
inline constexpr const char* kLinesFetchedText = "获取线路数据成功！";
// the service accepted a static line
inline constexpr const char* kStaticIpBoundText = "设置静态IP成功！";
// the service refused a static line, or did not answer
inline constexpr const char* kStaticIpRefusedText =
    "设置静态IP失败！该线路暂时不可用，请重试或者尝试切换其他线路！";

// the protocol a static line is dialled with
inline constexpr const char* kStaticLineProtocol = "SSTP";

}  // namespace tamsor::lines

#pragma once
// Text crosses into the toolkit here: the program keeps UTF-8 std::string,
// the controls hold QString.
#include <QString>
#include <string>

namespace tamsor::toolkit {

inline QString ToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace tamsor::toolkit

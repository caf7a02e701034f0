#pragma once
// Conversions between the behaviour layer's texts (single-byte, as stored) and Qt's.
#include <QString>
#include <string>

namespace zencfg::qt {

inline QString q(const std::string& text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }
inline QString q(const char* text) { return QString::fromLocal8Bit(text); }
inline std::string s(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace zencfg::qt

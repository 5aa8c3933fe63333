#pragma once
// Base of the exceptions that platform failures raise. The message is UTF-8 text for the user.
#include <QString>
#include <stdexcept>

class OrvikError : public std::runtime_error {
public:
    explicit OrvikError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

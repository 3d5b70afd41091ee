#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vcl {

// Base of the program's exceptions: a message for the user, in the program's string type.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// The message of the exception in flight (for catch (...) blocks).
QString describeException(const std::exception_ptr& error);

} // namespace vcl

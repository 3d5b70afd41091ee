#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#ifdef _WIN32
#include <QString>
#endif

namespace testsupport {

// Sets (or with nullptr unsets) one environment variable for a scope, then restores it. Values
// are UTF-8; Windows keeps them as UTF-16, never in the ANSI code page.
class EnvScope {
public:
    EnvScope(const char* name, const char* value) : name_(name) {
        saved_ = get(name);
        set(name, value);
    }
    EnvScope(const char* name, const std::string& value) : EnvScope(name, value.c_str()) {}
    ~EnvScope() { set(name_.c_str(), saved_ ? saved_->c_str() : nullptr); }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
#ifdef _WIN32
    static std::optional<std::string> get(const char* name) {
        const wchar_t* value = _wgetenv(QString::fromUtf8(name).toStdWString().c_str());
        return value ? std::optional<std::string>(QString::fromWCharArray(value).toStdString())
                     : std::nullopt;
    }
#else
    static std::optional<std::string> get(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
#endif

    static void set(const char* name, const char* value) {
#ifdef _WIN32
        // An empty value removes the variable.
        _wputenv_s(QString::fromUtf8(name).toStdWString().c_str(),
                   QString::fromUtf8(value ? value : "").toStdWString().c_str());
#else
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
#endif
    }

    std::string name_;
    std::optional<std::string> saved_;
};

} // namespace testsupport

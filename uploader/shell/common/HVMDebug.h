#pragma once

#include <QString>

// Per-object trace log: traced methods write "Entering Class::method" and "Leaving Class::method".
// Every instance starts disabled and then writes nothing. A build configured with
// -DZEREDIRA_TRACE_LOG=ON starts them enabled; tests enable one with setEnabled.
// An enabled log appends "Www Mmm dd hh:mm:ss yyyy --- text" lines to HVMDebug.log in the
// program's state folder (the program folder may be read-only).
class HVMDebug {
public:
    HVMDebug();
    explicit HVMDebug(const QString& logPath);

    static QString defaultLogPath();

    void write(const QString& text) const;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const QString& logPath() const { return logPath_; }

private:
    bool enabled_;
    QString logPath_;
};

// Writes "Entering Class::method" to the log at once and "Leaving Class::method" when it goes.
class HVMTrace {
public:
    HVMTrace(const HVMDebug& log, const char* className, const char* method);
    ~HVMTrace();
    HVMTrace(const HVMTrace&) = delete;
    HVMTrace& operator=(const HVMTrace&) = delete;

private:
    void write(const char* verb) const;

    const HVMDebug& log_;
    const char* className_;
    const char* method_;
};

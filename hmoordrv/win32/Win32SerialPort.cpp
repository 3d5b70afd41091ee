/*
 * Implements the driver's byte transport on a Windows COM port with blocking calls. The open
 * function creates the handle, gives it to the object and then sets line format and time-outs, so
 * a caller gets either a port ready for use or null. Reads and writes return a byte count, or -1
 * when the system call fails.
 */
#include "Win32SerialPort.h"

#include "hmoordrv/Log.h"

#include <windows.h>

namespace hmoor {

namespace {

bool configure(HANDLE port) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Starts from the port's present state, so the fields not set below keep their values.
    if (!GetCommState(port, &dcb)) {
        return false;
    }
    dcb.BaudRate = 460800;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    if (!SetCommState(port, &dcb)) {
        return false;
    }
    // A read returns at once with a waiting byte, else after 100 ms empty; a write of n bytes
    // may take 1000 ms plus 1000 ms per byte.
    COMMTIMEOUTS timeouts{};
    // Windows gives this pair of MAXDWORD values its special meaning only with a constant above
    // zero and below MAXDWORD.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = 100;
    timeouts.WriteTotalTimeoutMultiplier = 1000;
    timeouts.WriteTotalTimeoutConstant = 1000;
    return SetCommTimeouts(port, &timeouts);
}

} // namespace

std::unique_ptr<Win32SerialPort> Win32SerialPort::open(const std::string& portName) {
    // Without the device prefix, names from COM10 up would not open.
    const std::string path = "\\\\.\\" + portName;
    const HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        logFailure("%s: open failed (error %lu)", path.c_str(), GetLastError());
        return nullptr;
    }
    // Owns the handle before configuring, so the early return below closes it.
    std::unique_ptr<Win32SerialPort> opened(new Win32SerialPort(port));
    if (!configure(port)) {
        logFailure("%s: configuring the port failed (error %lu)", path.c_str(), GetLastError());
        return nullptr;
    }
    return opened;
}

Win32SerialPort::~Win32SerialPort() {
    CloseHandle(handle_);
}

long Win32SerialPort::read(std::uint8_t* data, std::size_t size) {
    DWORD got = 0;
    // A time-out is a success with got at 0, which keeps a silent line apart from a failed port.
    if (!ReadFile(handle_, data, static_cast<DWORD>(size), &got, nullptr)) {
        return -1;
    }
    return static_cast<long>(got);
}

long Win32SerialPort::write(const std::uint8_t* data, std::size_t size) {
    DWORD sent = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(size), &sent, nullptr)) {
        return -1;
    }
    return static_cast<long>(sent);
}

} // namespace hmoor

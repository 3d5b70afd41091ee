/*
 * Keeps an exception's text both as QString and as UTF-8, and turns a caught exception of whatever
 * type into a message.
 */
#include "platform/vcl/Exception.h"

namespace vcl {

// Reads message_, declared and so initialized first; the parameter is already moved from.
Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

QString describeException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace vcl

/*
 * Runs one request for a new password at a time and turns its outcome into a message. request_ is
 * both the storage the call writes into and the mark that one is running; answered, failed and
 * refused requests all end in finish(), abandoned ones in abandon().
 */
#include "accounts/CredentialResend.h"

CredentialResend::Reply CredentialResend::replyFor(const QString& result) {
    if (result == QStringLiteral("Success"))
        return {QStringLiteral("form_resend_credentials_text3"), DialogIcon::Information, true};
    if (result == QStringLiteral("UserNotFound"))
        return {QStringLiteral("form_resend_credentials_text4"), DialogIcon::Warning, false};
    if (result == QStringLiteral("Email"))
        return {QStringLiteral("form_resend_credentials_text2"), DialogIcon::Warning, false};
    // Any other result text is treated like a call that did not go through.
    return failureReply();
}

CredentialResend::Reply CredentialResend::failureReply() {
    return {QStringLiteral("form_resend_credentials_text5"), DialogIcon::Warning, false};
}

CredentialResend::CredentialResend(View& view, AccountServices* services)
    : view_(view), services_(services), lifetime_(this) {}

void CredentialResend::send(const QString& userName) {
    if (request_)
        return;
    if (userName.isEmpty()) {
        view_.showMessage(QStringLiteral("form_resend_credentials_text6"), DialogIcon::Information);
        return;
    }
    request_ = std::make_shared<Request>();
    request_->userName = userName;
    view_.setBusy(true);
    // Both continuations share this check: once abandon() or a newer request has replaced
    // request_, the old answer no longer matches and is dropped.
    const auto finishing = [this](bool wentThrough) {
        return lifetime_.bind(request_, [wentThrough](CredentialResend& flow, Request& request) {
            if (flow.request_.get() == &request)
                flow.finish(wentThrough ? replyFor(request.result) : failureReply());
        });
    };
    // A refused start brings no continuation, so the request is finished here.
    if (!services_->resendPassword(&request_->userName, &request_->result, finishing(true), finishing(false)))
        finish(failureReply());
}

void CredentialResend::abandon() {
    if (!request_)
        return;
    request_.reset();
    view_.setBusy(false);
}

void CredentialResend::finish(const Reply& reply) {
    // Cleared before the message is shown, so running() is already false while the user reads it.
    request_.reset();
    view_.setBusy(false);
    view_.showMessage(reply.messageId, reply.icon);
    if (reply.closesDialog)
        view_.closeDialog();
}

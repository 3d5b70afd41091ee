#pragma once

class QWidget;

// Creates the sign-in and account windows once (login, time-zone selection, credential resend,
// account information, date selection) and sets their global instances.
void createAccountWindows(QWidget* owner = nullptr);
// Deletes them and clears the globals.
void destroyAccountWindows();

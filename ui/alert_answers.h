// Answers for alerts when nobody sits at the screen. A program run on the
// headless display (command-line printing, end-to-end tests driving a
// damaged start-up) would otherwise wait for ever in an alert's modal loop.
//
// Two ways to answer: a hook installed in-process (tests), or the
// environment on the headless display: VENNAR_ALERT_ANSWER=ok|yes|cancel|no
// (or 1, 2, 3) answers every alert with that button, and VENNAR_ALERT_LOG
// names a file to which each answered alert appends one line:
//   alert <id> code <code> answer <button>: <text>
// The hook wins over the environment; with neither, alerts are shown.
//
// Used by the error reporter and the alerts (ui/pending_error).
#pragma once

#include <cstdint>

// The buttons an alert offers.
constexpr std::uint32_t kAlertOffersOk = 0;
constexpr std::uint32_t kAlertOffersOkCancel = 1;
constexpr std::uint32_t kAlertOffersYesNoCancel = 3;
constexpr std::uint32_t kAlertOffersYesNo = 4;
constexpr std::uint32_t kAlertOffersTemplate = 0xFF;  // a dialog of its own: any button id

struct AlertQuestion {
    std::int16_t alertId;  // 0 for a message of the error reporter
    std::int16_t code;     // the error code shown, 0 for an alert
    const char* text;      // as shown, parameters expanded ("" for template alerts)
    std::uint32_t offers;  // kAlertOffers...
};

// Answers 1 (OK or Yes), 2 (Cancel), 3 (No), or -1 to show the alert.
using AlertAnswerHook = std::int16_t (*)(const AlertQuestion& question);
// Answers the previous hook.
AlertAnswerHook SetAlertAnswerHook(AlertAnswerHook hook);

// The answer for an alert: the hook's, else the environment's on the
// headless display, else -1 (show it). An answer the alert does not offer
// becomes its first button (Cancel where No is missing). Logs it when asked.
std::int16_t AnswerAlertWithoutScreen(const AlertQuestion& question);

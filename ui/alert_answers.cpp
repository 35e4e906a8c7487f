// Alert answers for runs without a screen.
#include "ui/alert_answers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "system/display/display.h"

namespace {

AlertAnswerHook gHook = nullptr;

// The button an environment text names, -1 when it names none.
std::int16_t ButtonNamed(const char* text) {
    if (text == nullptr || *text == '\0') return -1;
    if (!strcasecmp(text, "ok") || !strcasecmp(text, "yes") || !std::strcmp(text, "1")) return 1;
    if (!strcasecmp(text, "cancel") || !std::strcmp(text, "2")) return 2;
    if (!strcasecmp(text, "no") || !std::strcmp(text, "3")) return 3;
    return -1;
}

// An answer among the buttons the alert offers.
std::int16_t Fit(std::int16_t answer, std::uint32_t offers) {
    switch (offers) {
        case kAlertOffersOk: return 1;
        case kAlertOffersOkCancel: return answer == 1 ? 1 : 2;
        case kAlertOffersYesNo: return answer == 1 ? 1 : 3;
        default: return answer;
    }
}

void Log(const AlertQuestion& q, std::int16_t answer) {
    const char* path = std::getenv("VENNAR_ALERT_LOG");
    if (path == nullptr || *path == '\0') return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "alert %d code %d answer %d: %s\n", q.alertId, q.code, answer, q.text ? q.text : "");
        std::fclose(f);
    }
}

}  // namespace

AlertAnswerHook SetAlertAnswerHook(AlertAnswerHook hook) {
    AlertAnswerHook previous = gHook;
    gHook = hook;
    return previous;
}

std::int16_t AnswerAlertWithoutScreen(const AlertQuestion& question) {
    std::int16_t answer = -1;
    if (gHook) answer = gHook(question);
    if (answer < 0 && sys::CurrentDisplayName() == "headless") answer = ButtonNamed(std::getenv("VENNAR_ALERT_ANSWER"));
    if (answer < 0) return -1;
    answer = Fit(answer, question.offers);
    Log(question, answer);
    return answer;
}

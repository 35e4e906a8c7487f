// The interface texts of string list 500 that the page model uses. Until the
// resource manager serves string lists they are held here, exactly as the
// list holds them.
#pragma once

constexpr int kStringBlankSingle = 81;
constexpr int kStringBlankFacing = 82;
constexpr int kStringDocument = 281;
constexpr int kStringMaster = 289;
constexpr int kStringMasterSuffix = 290;
constexpr int kStringMasterSeparator = 436;

const char* GetModelString(int index);

// Messages of string list 502 (refusals and errors) and 507 (questions).
constexpr int kMessageList = 502;
constexpr int kQuestionList = 507;
constexpr int kMessageTooManyPages = 23;
constexpr int kMessageDeleteAllPages = 24;
constexpr int kMessageValueAtLeast = 28;
constexpr int kMessageOffPasteboard = 38;
constexpr int kMessageOutsideConstrainingBox = 39;
constexpr int kMessageBoxTooSmall = 43;
constexpr int kMessageMustContainConstrained = 44;
constexpr int kMessageLinksCannotBeDuplicated = 45;
constexpr int kMessageLinkAcrossMasterPages = 49;
constexpr int kMessageGroupAcrossMasterPages = 50;
constexpr int kMessageCannotMoveRange = 52;
constexpr int kMessageLineTooShort = 78;
constexpr int kMessageBadOrthogonalLine = 79;
constexpr int kMessageGroupItemTooSmall = 172;
constexpr int kQuestionDeleteLinkedBoxes = 38;
constexpr int kQuestionDeleteFromGroup = 39;

const char* GetModelMessage(int list, int index);

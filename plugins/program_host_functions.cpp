#include "plugins/program_host_functions.h"
#include "callbacks/host_function_address.h"

#include "callbacks/host_api_table.h"
#include "plugins/application_preference_entries.h"
#include "pictures/trace_panes.h"
#include "plugins/host_state_entries.h"
#include "plugins/hj_entries.h"
#include "plugins/host_table_functions.h"
#include "plugins/document_entries.h"
#include "plugins/document_stream_hooks.h"
#include "plugins/hyphenation_registration.h"
#include "plugins/hyphenation_services.h"
#include "plugins/item_copy_records.h"
#include "plugins/item_entries.h"
#include "plugins/module_error_texts.h"
#include "plugins/older_item_slots.h"
#include "plugins/numbered_document_operations.h"
#include "plugins/numbered_operations.h"
#include "plugins/numbered_platform_entries.h"
#include "plugins/numbered_text_state_operations.h"
#include "plugins/plugin_tools.h"
#include "plugins/preference_field_entries.h"
#include "plugins/service_entries.h"
#include "plugins/style_sheet_entries.h"
#include "plugins/text_services.h"
#include "editing/outline_preview.h"
#include "files/text/text_filters.h"
#include "print/word_group_checksum.h"
#include "shell/language_switch.h"
#include "typography/usage_dialog.h"

namespace {

void RegisterProgramHostFunctions() {
    // The operations as they are first; the entries made for modules after.
    RegisterNumberedOperations();
    RegisterTableHostFunctions();
    RegisterTracePaneHostFunctions();
    RegisterOutlinePreviewHostFunctions();
    RegisterErrorTextHostFunctions();
    RegisterUsageHostFunctions();
    RegisterHostStateEntries();
    RegisterPreferenceFieldEntries();
    RegisterApplicationPreferenceEntries();
    RegisterHyphenationHostFunctions();
    RegisterHyphenationServices();
    RegisterServiceEntries();
    RegisterDocumentEntries();
    RegisterDocumentStreamHooks();
    RegisterPluginToolServices();
    RegisterTextServices();
    RegisterStyleSheetEntries();
    RegisterHJEntries();
    RegisterItemEntries();
    RegisterItemCopyEntries();
    RegisterOlderItemEntries();
    RegisterNumberedPlatformEntries();
    RegisterNumberedDocumentOperations();
    RegisterNumberedTextStateOperations();
    RegisterHostFunction(kHostChecksumWordGroups, HostAddress<&ChecksumWordGroups>());
}

// A text filter's anchored boxes are the programming interface's item copy
// records.
ItemRecord* AnchorFilterItemCopy(void* description, TextBoxRecord* box, std::int32_t offset) {
    return CreateAnchoredItemFromCopyEntry(static_cast<std::uint8_t*>(description), box, offset);
}
void DisposeFilterItemCopy(void* description) { DisposeItemCopyRecord(static_cast<std::uint8_t*>(description), 1); }

}  // namespace

void InstallTextFilterItemHooks() {
    TextFilterItemHooks items;
    items.anchorItemFromDescription = &AnchorFilterItemCopy;
    items.disposeItemDescription = &DisposeFilterItemCopy;
    SetTextFilterItemHooks(items);
}

void InstallProgramHostFunctions() {
    InstallTextFilterItemHooks();
    HostApiTableHooks hooks;
    hooks.registerProgramFunctions = &RegisterProgramHostFunctions;
    SetHostApiTableHooks(hooks);
    InstallPluginToolSources();
    // A language switch drops the texts modules registered in the old language.
    LanguageSwitchHooks language;
    language.forgetModuleErrorTexts = &ForgetModuleErrorTexts;
    SetLanguageSwitchHooks(language);
}

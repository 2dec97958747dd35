/*
 * Builds the script for one window by filling three slots in the compiled-in text: the window's
 * label, the backend's channel function and facts about the page.
 */
#include "bridge/injected_script.hpp"

#include "config/json_text.hpp"
#include "support/texts.hpp"
#include "support/utf8.hpp"

namespace nimbrel::bridge {

// The injected script's text, compiled in from bridge/injected.js.
extern const unsigned char injected_script_source[];

std::string injected_script(std::string_view label, std::string_view channel, const platform::PageFacts& facts)
{
    // This constructor reads up to the first zero byte, so the compiled-in array must end with
    // one.
    std::string script(reinterpret_cast<const char*>(injected_script_source));
    // Fills the first match only; a slot that isn't found leaves the script unchanged.
    const auto replace = [&](std::string_view slot, std::string_view with) {
        const auto at = script.find(slot);
        if (at != std::string::npos) script.replace(at, slot.size(), with);
    };
    config::Json page_facts = config::Json::object();
    page_facts["idleAnimations"] = facts.idle_animations == platform::IdleAnimations::run;
    // English, the page's own, goes unsaid.
    if (const auto language = text_language(); !language.empty()) page_facts["language"] = repaired_utf8(language);
    replace("/*@LABEL@*/null", config::write_json(config::Json(repaired_utf8(label)), config::Layout::compact));
    // Goes in as it is because it is JavaScript code; the label and the facts are data and are
    // written as JSON.
    replace("/*@CHANNEL@*/null", channel);
    replace("/*@FACTS@*/null", config::write_json(page_facts, config::Layout::compact));
    return script;
}

}  // namespace nimbrel::bridge

#pragma once

#include <exception>
#include <string>

#include "Tallyvane/Model/RuntimeJournal.h"

// What a failed provider read shows and journals. A provider error's sentence never holds a token
// or a reply's text, so it may be shown as it stands.
namespace tallyvane::ModelErrors {

// The sentence of a MeterError or a provider client's error; a generic sentence for anything else.
std::string sentence(const std::exception_ptr& error);
// The error's family and case as the journal stores them.
JournalError journalError(const std::exception_ptr& error);
bool isCancellation(const std::exception_ptr& error);

} // namespace tallyvane::ModelErrors

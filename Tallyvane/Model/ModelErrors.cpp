/*
 * Turns a stored exception into a sentence to show or a family and code to journal. One classifier
 * rethrows the exception, matches it against the known types and passes what it finds to a
 * visitor, so each public function only picks the part it needs. The family names are plain text
 * that the functions compare again later.
 */
#include "Tallyvane/Model/ModelErrors.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/MeterError.h"
#include "ModelsCore/ClaudeUsage.h"
#include "ModelsCore/CodexQuota.h"
#include "ModelsCore/CodexUsage.h"
#include "ModelsCore/GeminiReading.h"

namespace tallyvane::ModelErrors {

namespace {

// The pointer must not be null, because rethrowing a null one is undefined. The handler for
// std::exception has to stay behind the specific ones, which would otherwise never be reached.
template <class Visit> auto classify(const std::exception_ptr& error, Visit visit)
{
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled& e) {
        return visit(e, "Cancelled", 0);
    } catch (const MeterError& e) {
        return visit(e, "MeterError", static_cast<std::int64_t>(e.kind()));
    } catch (const ClaudeUsage::Failure& e) {
        return visit(e, "ClaudeUsage.Failure", static_cast<std::int64_t>(e.kind()));
    } catch (const CodexUsage::Failure& e) {
        return visit(e, "CodexUsage.Failure", static_cast<std::int64_t>(e.kind()));
    } catch (const CodexFailure& e) {
        return visit(e, "CodexFailure", static_cast<std::int64_t>(e.kind()));
    } catch (const ProbeError& e) {
        return visit(e, "ProbeError", static_cast<std::int64_t>(e.kind()));
    } catch (const TransportError& e) {
        return visit(e, "TransportError", static_cast<std::int64_t>(e.kind()));
    } catch (const nlohmann::json::parse_error& e) {
        return visit(e, "JSON", static_cast<std::int64_t>(e.id));
    } catch (const std::exception& e) {
        return visit(e, "Other", 0);
    } catch (...) {
        // The visitor expects a std::exception, so an empty one stands in when something else was
        // thrown.
        return visit(std::runtime_error(""), "Other", 0);
    }
}

// nlohmann's "[json.exception…] " tag says nothing; its reader quotes the bytes it stopped at
// after "; last read", which may be a token: the text ends before them.
std::string parseErrorText(std::string_view what)
{
    if (const auto tagEnd = what.find("] "); tagEnd != std::string_view::npos)
        what.remove_prefix(tagEnd + 2);
    return std::string(what.substr(0, what.find("; last read")));
}

} // namespace

std::string sentence(const std::exception_ptr& error)
{
    return classify(error, [](const std::exception& e, const char* domain, std::int64_t) -> std::string {
        // Other errors (a file system's, an unguarded reader's) can quote what they read.
        const std::string family = domain;
        // These names must match the ones given in classify, or an error would fall through to its
        // full text.
        if (family == "Other")
            return "The request failed.";
        if (family == "JSON")
            return parseErrorText(e.what());
        return e.what();
    });
}

JournalError journalError(const std::exception_ptr& error)
{
    return classify(error, [](const std::exception&, const char* domain, std::int64_t code) {
        return JournalError { domain, code };
    });
}

bool isCancellation(const std::exception_ptr& error)
{
    return journalError(error).domain == "Cancelled";
}

} // namespace tallyvane::ModelErrors

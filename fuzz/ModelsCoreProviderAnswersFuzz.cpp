// The AI providers' answers are outside input: the first byte picks the reader, the rest is the
// answer. Any bytes must end in a result or the reader's own error, never in a fault.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "ModelsCore/ClaudeParser.h"
#include "ModelsCore/ClaudeUsage.h"
#include "ModelsCore/CodexUsage.h"
#include "ModelsCore/GeminiParser.h"
#include "ModelsCore/HttpCookie.h"
#include "ModelsCore/NativeClient.h"
#include "ModelsCore/QuotaParser.h"

using namespace tallyvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Date now = dateFromUnixSeconds(1.8e9);
    try {
        switch (data[0] % 7) {
        case 0:
            GeminiParser::parse(answer);
            break;
        case 1:
            QuotaParser::parse(answer);
            break;
        case 2:
            CodexUsage::parseUsage(answer, now);
            break;
        case 3:
            ClaudeUsage::parseUsage(answer);
            break;
        case 4: {
            // As the Claude tool's answer is read: the windows, the analysis subset and the shape.
            const auto payload = parseWithinDepth(answer).value_or(nlohmann::json());
            if (payload.is_object()) {
                ClaudeParser::windows(payload);
                if (const auto limits = payload.find("rate_limits"); limits != payload.end() && limits->is_object()) {
                    (void)ClaudeParser::analysisSubset(*limits).dump();
                    std::map<std::string, std::string> shape;
                    for (const auto& [name, value] : limits->items())
                        ClaudeParser::quotaShape(shape, name, value);
                }
            }
            break;
        }
        case 5:
            HttpCookie::fromSetCookie(answer, "gemini.google.com", "/_/BardChatUi/data/batchexecute", now);
            parseCookieDate(answer);
            break;
        case 6:
            NativeClient::pageValue(answer, "SNlM0e");
            break;
        }
    } catch (const ProbeError&) {
    } catch (const CodexFailure&) {
    } catch (const CodexUsage::Failure&) {
    } catch (const ClaudeUsage::Failure&) {
    } catch (const MeterError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}

/*
 * Keeps the one platform choice of the process in a function-local static that starts as Mobile,
 * so Current has an answer even before Set.
 */
#include "ar/ARPlatform.h"

namespace {

ARPlatform::Kind& Selected() {
    static ARPlatform::Kind kind{ARPlatform::Kind::Mobile};
    return kind;
}

} // namespace

ARPlatform::Kind ARPlatform::Current() {
    return Selected();
}

void ARPlatform::Set(Kind kind) {
    Selected() = kind;
}

std::optional<ARPlatform::Kind> ARPlatform::Parse(std::string_view text) {
    if (text == "mobile") {
        return Kind::Mobile;
    }
    if (text == "desktop") {
        return Kind::Desktop;
    }
    return std::nullopt;
}

#include "engine/ui/QrCode.h"

#include <memory>
#include <qrencode.h>
#include <string>

namespace Engine::UI {

std::optional<QrCode> QrCode::Encode(std::string_view text) {
    // libqrencode reads a C string: an embedded NUL would cut the text.
    if (text.empty() || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string terminated(text);
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> encoded(
        QRcode_encodeString8bit(terminated.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!encoded || encoded->width <= 0) {
        return std::nullopt;
    }
    QrCode code;
    code.Side = static_cast<std::size_t>(encoded->width);
    code.Modules.resize(code.Side * code.Side);
    for (std::size_t i = 0; i < code.Modules.size(); ++i) {
        // Bit 0 of each byte is the module's colour; the others say what it is.
        code.Modules[i] = (encoded->data[i] & 1U) != 0;
    }
    return code;
}

} // namespace Engine::UI

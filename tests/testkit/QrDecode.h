#pragma once

// Reads QR codes out of a picture as a phone's camera would, with zbar. Only
// the suites that include it link zbar (PkgConfig::ZBAR).

#include <string>
#include <vector>
#include <zbar.h>

namespace Testkit {

// gray: width × height 8-bit pixels, rows from the top. The texts of the
// codes found.
inline std::vector<std::string> DecodeQr(std::vector<unsigned char> gray, int width, int height) {
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image image(static_cast<unsigned>(width), static_cast<unsigned>(height), "Y800",
                      gray.data(), gray.size());
    std::vector<std::string> texts;
    if (scanner.scan(image) > 0) {
        for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol) {
            texts.push_back(symbol->get_data());
        }
    }
    image.set_data(nullptr, 0); // the pixels are the vector's
    return texts;
}

} // namespace Testkit

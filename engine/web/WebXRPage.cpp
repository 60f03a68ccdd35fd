/*
 * Passes each call straight to the page's C functions, and the class adds no fields of its own.
 * CreateFramework builds a WebXRPage and moves its ownership into the framework it returns.
 */
#include "engine/web/WebXRPage.h"

#include "engine/web/PageBridge.h"

namespace Engine {

void WebXRPage::CheckSupport() {
    norvane_page_webxr_check_support();
}

void WebXRPage::OfferSession(bool isOffered) {
    norvane_page_webxr_offer_session(isOffered ? 1 : 0);
}

void WebXRPage::EndSession() {
    norvane_page_webxr_end_session();
}

std::unique_ptr<IARFramework> WebXRPage::CreateFramework() {
    return std::make_unique<WebXRARFramework>(std::make_unique<WebXRPage>());
}

void WebXRPage::SetFrameCallback(void (*runFrame)(void*), void* user) {
    norvane_page_webxr_set_frame_callback(runFrame, user);
}

} // namespace Engine

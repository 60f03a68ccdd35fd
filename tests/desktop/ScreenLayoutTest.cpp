// Every screen of the game at a narrow portrait, a phone's portrait and a
// landscape window, its texts laid out with the window's own fonts as the
// drawer lays them out: no two texts overlap, none crosses the edge of a
// card or leaves the window, and none is smaller than the drawer's least
// size.

#include "engine/HeadlessRunner.h"
#include "engine/PlayerPrefs.h"
#include "engine/Screen.h"
#include "engine/desktop/FontSet.h"
#include "engine/desktop/UiDrawer.h"
#include "engine/desktop/UiTree.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "group/Persistence.h"
#include "scenes/GameScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine::Desktop {
namespace {

struct PlacedText {
    std::string path;
    Rect bounds; // pixels, y up
};

std::string PathOf(const GameObject& object) {
    std::string path = object.name();
    for (const GameObject* parent = object.parent(); parent != nullptr; parent = parent->parent()) {
        path = parent->name() + "/" + path;
    }
    return path;
}

bool Overlap(const Rect& a, const Rect& b, float tolerance) {
    return a.XMin() + tolerance < b.XMax() && b.XMin() + tolerance < a.XMax() &&
           a.YMin() + tolerance < b.YMax() && b.YMin() + tolerance < a.YMax();
}

bool Inside(const Rect& inner, const Rect& outer, float tolerance) {
    return inner.XMin() >= outer.XMin() - tolerance && inner.XMax() <= outer.XMax() + tolerance &&
           inner.YMin() >= outer.YMin() - tolerance && inner.YMax() <= outer.YMax() + tolerance;
}

// The cards, badges and panels of a screen: filled panels that are not
// widgets, smaller than the screen.
std::vector<UiElement> CardsOf(const std::vector<UiElement>& elements, float screenArea) {
    std::vector<UiElement> cards;
    for (const UiElement& element : elements) {
        if (element.Panel != nullptr && element.Widget() == nullptr &&
            element.Panel->BackgroundColor.A > 0.0f &&
            element.ScreenRect.Width * element.ScreenRect.Height < screenArea * 0.9f) {
            cards.push_back(element);
        }
    }
    return cards;
}

struct Placement {
    Rect bounds;                    // of the text, pixels, y up
    std::vector<std::string> cards; // the cards it lies on
};
using ScreenPlacements = std::map<std::string, Placement>; // by the text's path

class ScreenLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        standalone = std::make_unique<StandaloneFonts>("/usr/share/fonts/truetype/dejavu");
        fonts = &standalone->fonts();
        Persistence::UseStore(&prefs);
        runner = std::make_unique<HeadlessRunner>(&GameScene::Build);
        runner->RunFrame();
    }
    void TearDown() override {
        runner.reset();
        Persistence::UseStore(nullptr);
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
        standalone.reset();
    }

    // Shows the one screen (without its child `hidden`, if any).
    void Show(const std::string& name, const char* hidden) {
        GameObject* canvas = runner->scene().Find("Canvas");
        GameObject* shown = runner->scene().Find("Canvas/" + name);
        ASSERT_NE(shown, nullptr);
        for (std::size_t i = 0; i < canvas->ChildCount(); ++i) {
            GameObject& child = canvas->GetChild(i);
            child.SetActive(&child == shown);
        }
        for (std::size_t i = 0; i < shown->ChildCount(); ++i) {
            GameObject& child = shown->GetChild(i);
            child.SetActive(hidden == nullptr || child.name() != hidden);
        }
    }

    // The shown screen's texts at the screen's size, with what is wrong with
    // them on their own: too small, out of the window, across a card's edge.
    ScreenPlacements Place(std::vector<std::string>& faults) {
        const Vector2 scale = UI::RectTransform::ScreenScale();
        const float uiScale = std::min(scale.x, scale.y);
        const std::vector<UiElement> elements = UiTree::Collect(runner->scene());
        const auto width = static_cast<float>(Screen::width());
        const auto height = static_cast<float>(Screen::height());
        const std::vector<UiElement> cards = CardsOf(elements, width * height);
        ScreenPlacements placements;
        for (const UiElement& element : elements) {
            if (element.Label == nullptr || element.Label->text().empty()) {
                continue;
            }
            const std::string path = PathOf(*element.Object);
            const TextLayout layout = UiDrawer::LayoutLabel(element, *fonts, uiScale);
            float left = 1.0e9f;
            float right = -1.0e9f;
            float top = 1.0e9f;
            float bottom = -1.0e9f;
            for (const PlacedRun& run : layout.Runs) {
                if (run.PixelSize < UiDrawer::MIN_TEXT_PIXELS - 0.01f) {
                    faults.push_back(path + " is drawn at " + std::to_string(run.PixelSize) +
                                     " px");
                }
                if (run.Width > 0.0f) {
                    left = std::min(left, run.Position.x);
                    right = std::max(right, run.Position.x + run.Width);
                    top = std::min(top, run.Position.y);
                    bottom = std::max(bottom, run.Position.y + run.PixelSize);
                }
            }
            if (right < left) {
                continue;
            }
            // From the rectangle's top-left corner, y down, to the screen's y up.
            const Rect& rect = element.ScreenRect;
            Placement placed{
                Rect{rect.XMin() + left, rect.YMax() - bottom, right - left, bottom - top}, {}};
            if (!Inside(placed.bounds, Rect{0.0f, 0.0f, width, height}, 1.0f)) {
                faults.push_back(path + " leaves the window");
            }
            for (const UiElement& card : cards) {
                if (Inside(placed.bounds, card.ScreenRect, 1.0f)) {
                    placed.cards.push_back(PathOf(*card.Object));
                } else if (Overlap(placed.bounds, card.ScreenRect, 1.0f)) {
                    faults.push_back(path + " crosses the edge of " + PathOf(*card.Object));
                }
            }
            placements.emplace(path, std::move(placed));
        }
        for (auto a = placements.begin(); a != placements.end(); ++a) {
            for (auto b = std::next(a); b != placements.end(); ++b) {
                if (Overlap(a->second.bounds, b->second.bounds, 1.0f)) {
                    faults.push_back(a->first + " overlaps " + b->first);
                }
            }
        }
        return placements;
    }

    std::unique_ptr<StandaloneFonts> standalone;
    FontSet* fonts{nullptr};
    PlayerPrefs prefs{""};
    std::unique_ptr<HeadlessRunner> runner;
};

TEST_F(ScreenLayoutTest, NoTextOverlapsAnotherOrLeavesItsCardAtAnySize) {
    // Each screen as a player sees it: the results in their success or their
    // failed version, never both; the waiting room with its join code or,
    // once scanned, the line over the camera view in its place.
    const struct {
        const char* name;
        const char* hidden; // a child left out, if any
    } screens[] = {
        {"SettingsScreen", nullptr},           {"HomeScreen", nullptr},
        {"CreateGroupScreen", nullptr},        {"JoinGroupScreen", nullptr},
        {"GameInfoScreen", nullptr},           {"WaitingScreen", "WaitForScanInfoContainer"},
        {"WaitingScreen", "JoinCodeCard"},     {"ARWarningScreen", nullptr},
        {"SelectAreaScreen", "ARUnavailable"}, {"CheckCornerScreen", nullptr},
        {"ConfirmAreaScreen", nullptr},        {"GameplayScreen", nullptr},
        {"ChallengeFinishedScreen", "Fail"},   {"ChallengeFinishedScreen", "Success"}};
    // The phone's portrait first: the cards each text lies on there are the
    // ones it must lie on at every other size.
    const std::pair<int, int> sizes[] = {{540, 960},  {360, 640},  {400, 900},  {360, 1000},
                                         {720, 1280}, {1280, 720}, {2560, 1440}};
    for (const auto& [name, hidden] : screens) {
        ScreenPlacements reference;
        for (const auto& [width, height] : sizes) {
            SCOPED_TRACE(std::string(name) +
                         (hidden != nullptr ? std::string(" without ") + hidden : "") + " at " +
                         std::to_string(width) + "x" + std::to_string(height));
            Screen::SetSize(width, height);
            ASSERT_NO_FATAL_FAILURE(Show(name, hidden));
            std::vector<std::string> faults;
            const ScreenPlacements placements = Place(faults);
            if (reference.empty()) {
                reference = placements;
            }
            for (const auto& [path, placed] : placements) {
                const auto there = reference.find(path);
                if (there != reference.end() && there->second.cards != placed.cards) {
                    faults.push_back(path +
                                     " no longer lies on the cards it lies on in a phone's window");
                }
            }
            for (const std::string& fault : faults) {
                ADD_FAILURE() << fault;
            }
        }
    }
}

} // namespace
} // namespace Engine::Desktop

// The getting-started dialog: offered by the housekeeping timer on the fourth
// tick without a map when no maps folder is set, and each of its answers:
// postponing the next offer, the map-image manager, the options and the help.
#include "../view/ViewFixture.h"

#include "app/mapimages/ManageMapImagesDialog.h"
#include "app/options/TabbedOptionsDialog.h"
#include "app/windows/GettingStartedDialog.h"
#include "foundation/ByteStream.h"
#include "platform/OpenUrl.h"
#include "platform/SettingsStore.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace getting_started_test {

using namespace tarnwick;

namespace {

// A program with tables but no map: no maps folder set, none on the machine.
class NoMapWorld {
public:
    // The maps folder is emptied under the machine settings before Start, so the view starts with
    // no map to load.
    NoMapWorld()
    {
        WriteSettingsText("AutoLoadPath", "", "Machine");
        m_world.Start();
    }
    CQuillonView& View() { return m_world.View(); }
    ViewWorld& World() { return m_world; }

private:
    // Declared before m_world, the recorder is built first and destroyed last, so it covers the
    // world's whole life.
    MessageBoxRecorder m_boxes;
    ViewWorld m_world;
};

// What to answer (the answer and the box) and what was seen: the number of offers, the text, and
// which answer was checked on arrival. The checked answer stays -1 if none was.
struct Offer {
    int answer = CGettingStartedDialog::kNothing;
    bool dontShowAgain = false;
    int offers = 0;
    QString text;
    int checkedAnswer = -1;
};

// Answers every offer with the answer given, counting them.
class OfferAnswerer {
public:
    // Before answering, the lambda records the text and the checked button among the four. If
    // several were checked, the highest index wins. It then sets the answer and the box and
    // accepts. The answering lasts only as long as this object.
    explicit OfferAnswerer(Offer& offer)
        : m_answerer([&offer](CGettingStartedDialog* dialog) {
              ++offer.offers;
              offer.text = dialog->GetTextLabel()->text();
              for (int i = 0; i < 4; ++i)
                  if (dialog->GetAnswerButton(i)->isChecked())
                      offer.checkedAnswer = i;
              dialog->GetAnswerButton(offer.answer)->setChecked(true);
              dialog->GetDontShowBox()->setChecked(offer.dontShowAgain);
              dialog->accept();
          })
    {
    }

private:
    ModalDialogAnswerer<CGettingStartedDialog> m_answerer;
};

// Closes the options dialog with Cancel, noting that it came up.
class OptionsCanceller {
public:
    explicit OptionsCanceller(bool& opened)
        : m_answerer([&opened](CTabbedOptionsDialog* dialog) {
              opened = true;
              dialog->reject();
          })
    {
    }

private:
    ModalDialogAnswerer<CTabbedOptionsDialog> m_answerer;
};

} // namespace

// The offer count is cumulative across ticks. It stays 0 for ticks 1 to 3, becomes 1 on tick 4,
// and must not grow after that.
TEST(GettingStarted, OfferedOnceOnTheFourthTickAndNothingPostponesTheNext)
{
    NoMapWorld world;
    CQuillonView& view = world.View();
    ASSERT_FALSE(view.IsMapLoaded());
    ASSERT_EQ(view.GetInitTicks(), 0);
    Offer offer;
    std::vector<int> ticks;
    for (int tick = 1; tick <= 10; ++tick) {
        // A fresh answerer per tick, while the Offer outlives the loop so its counts add up.
        OfferAnswerer answerer(offer);
        view.OnTimer(CQuillonView::kHousekeepingTimer);
        ticks.push_back(view.GetInitTicks());
        EXPECT_EQ(offer.offers, tick >= 4 ? 1 : 0) << "tick " << tick;
    }
    // Three retries, the offer, and then the retries go on from -65535.
    EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3, -65535, -65534, -65533, -65532, -65531, -65530, -65529}));
    EXPECT_EQ(offer.text.toStdString(), CGettingStartedDialog::kText);
    EXPECT_EQ(offer.checkedAnswer, CGettingStartedDialog::kNothing) << "the first answer is chosen at first";
}

TEST(GettingStarted, AMapsFolderOrTheBoxMeansNoOffer)
{
    NoMapWorld world;
    CQuillonView& view = world.View();
    Offer offer;
    // The options answer leaves the count at 3: without the box the next tick would offer again.
    offer.answer = CGettingStartedDialog::kSetOptions;
    offer.dontShowAgain = true;
    bool optionsOpened = false;
    for (int tick = 1; tick <= 4; ++tick) {
        OfferAnswerer answerer(offer);
        OptionsCanceller options(optionsOpened);
        view.OnTimer(CQuillonView::kHousekeepingTimer);
    }
    ASSERT_EQ(offer.offers, 1);
    EXPECT_TRUE(optionsOpened);
    // The count stays at 3 after the options answer, and the next loop adds five ticks: 3 + 5 = 8.
    ASSERT_EQ(view.GetInitTicks(), 3);
    EXPECT_TRUE(view.GetOptions().DontShowGettingStartedDialog);
    // The box is an option: stored, and no offer comes any more.
    for (int tick = 0; tick < 5; ++tick) {
        OfferAnswerer answerer(offer);
        view.OnTimer(CQuillonView::kHousekeepingTimer);
    }
    EXPECT_EQ(offer.offers, 1);
    EXPECT_EQ(view.GetInitTicks(), 8);
    CQuillonOptions stored;
    CByteStream* record = world.World().App().GetStream("Options");
    ASSERT_NE(record, nullptr);
    // The stream is rewound before Load so the stored options are read from their start.
    record->SetPosition(0);
    stored.Load(*record);
    EXPECT_TRUE(stored.DontShowGettingStartedDialog);
}

TEST(GettingStarted, EachAnswerRunsItsCommandAndSetsTheTicks)
{
    struct Case {
        const char* name;
        int answer;
        int ticks;
        bool managerOpened;
        bool optionsOpened;
        bool helpOpened;
    };
    // Nothing and help jump the count to -65535. Moving maps and setting options leave it at 3, so
    // a later tick would offer again.
    const Case cases[] = {
        {"nothing", CGettingStartedDialog::kNothing, -65535, false, false, false},
        {"move maps", CGettingStartedDialog::kMoveMaps, 3, true, false, false},
        {"set options", CGettingStartedDialog::kSetOptions, 3, false, true, false},
        {"help", CGettingStartedDialog::kHelp, -65535, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoMapWorld world;
        CQuillonView& view = world.View();
        // Three ticks bring the count to 3, so the next tick is the one that offers.
        for (int tick = 1; tick <= 3; ++tick)
            view.OnTimer(CQuillonView::kHousekeepingTimer);
        ASSERT_EQ(view.GetInitTicks(), 3);
        Offer offer;
        offer.answer = c.answer;
        bool managerOpened = false;
        ModalDialogAnswerer<CManageMapImagesDialog> manager([&](CManageMapImagesDialog* dialog) {
            managerOpened = true;
            dialog->reject();
        });
        bool optionsOpened = false;
        OptionsCanceller options(optionsOpened);
        std::string url;
        // The help page opens once the event loop runs again.
        OpenUrlHook previous = SetOpenUrlHook([&url](const std::string& opened) {
            url = opened;
            return true;
        });
        MessageBoxRecorder boxes;
        {
            OfferAnswerer answerer(offer);
            view.OnTimer(CQuillonView::kHousekeepingTimer);
        }
        // Help gets up to 2000 ms to open its page or its message. The other answers get only 100
        // ms, which is enough to catch one opening by mistake.
        WaitUntil([&] { return !url.empty() || boxes.Count() > 0; }, c.helpOpened ? 2000 : 100);
        SetOpenUrlHook(previous);
        EXPECT_EQ(offer.offers, 1);
        EXPECT_EQ(view.GetInitTicks(), c.ticks);
        EXPECT_EQ(managerOpened, c.managerOpened);
        EXPECT_EQ(optionsOpened, c.optionsOpened);
        // The help page, or the message that it is missing.
        EXPECT_EQ(!url.empty() || boxes.Count() > 0, c.helpOpened) << url;
    }
}

// Cancel sends the count back to 0 rather than to -65535 or 3, and leaves the option unset.
TEST(GettingStarted, CancelChangesNothing)
{
    NoMapWorld world;
    CQuillonView& view = world.View();
    for (int tick = 1; tick <= 3; ++tick)
        view.OnTimer(CQuillonView::kHousekeepingTimer);
    ModalDialogAnswerer<CGettingStartedDialog> cancel([](CGettingStartedDialog* dialog) { dialog->reject(); });
    view.OnTimer(CQuillonView::kHousekeepingTimer);
    EXPECT_EQ(view.GetInitTicks(), 0);
    EXPECT_FALSE(view.GetOptions().DontShowGettingStartedDialog);
}

TEST(GettingStarted, DialogTextsAndAnswers)
{
    CGettingStartedDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Getting started with Tarnwick");
    // Answer 0 is checked before anything is chosen.
    EXPECT_TRUE(dialog.GetAnswerButton(0)->isChecked());
    EXPECT_EQ(dialog.GetAnswerButton(1)->text(), "I want to move maps onto my hard drive");
    EXPECT_EQ(dialog.GetAnswerButton(3)->text(), "Take me to 'getting started' in the help file");
    EXPECT_EQ(dialog.GetDontShowBox()->text(), "Don't show this dialog again");
    dialog.GetAnswerButton(2)->setChecked(true);
    dialog.GetDontShowBox()->setChecked(true);
    dialog.accept();
    // Button 2 is the options answer. The answer and the box are read back after accept.
    EXPECT_EQ(dialog.GetAnswer(), CGettingStartedDialog::kSetOptions);
    EXPECT_TRUE(dialog.GetDontShowAgain());
}

} // namespace getting_started_test

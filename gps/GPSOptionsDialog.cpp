/*
 * Provides the GPS page of the options dialog. UpdateData(false) fills its fields from the
 * CQuillonOptions record in m_pOptions. UpdateData(true) checks the fields in order and stops at
 * the first one refused, writing nothing back until all have passed. The Set from GPS button saves
 * the page and asks the host to describe the attached unit. It then copies the unit's name limits,
 * route point limit and character set flag into the record and refills the page, and the host is
 * told not to let the dialog close while this runs.
 */
#include "gps/GPSOptionsDialog.h"

#include "ui_GPSOptionsDialog.h"

#include "editing/ColourSwatchButton.h"
#include "editing/ConvertTrackToNavRouteDialog.h"
#include "editing/DialogText.h"
#include "foundation/DialogPrompts.h"
#include "foundation/UserException.h"
#include "gps/GPS.h"
#include "platform/MessageBox.h"

#include <charconv>

using namespace tarnwick;

namespace {

// The number in C's form, as short as reads back the same.
QString NumberText(double value)
{
    char text[32];
    // With no format, 2.5 shows as 2.5 and 0.1 as 0.1, with no trailing zeros or extra digits.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, static_cast<qsizetype>(end - text));
}

} // namespace

CGPSOptionsDialog::CGPSOptionsDialog(QWidget* parent)
    : DialogPage(kTemplate, parent), m_ui(std::make_unique<Ui::GPSOptionsDialog>())
{
    m_ui->setupUi(this);
    m_ui->capturePointerButton->SetGeometry(ColourSwatchButton::kSixthInsetGeometry);
    m_ui->colourCombo->Fill(kColourCount, false);
    // The button runs OnSetFromGps, which depends on the host's describe and allowClose callbacks
    // held in m_host.
    connect(m_ui->setFromGpsButton, &QPushButton::clicked, this, [this] { OnSetFromGps(); });
}

CGPSOptionsDialog::~CGPSOptionsDialog() = default;

QWidget* CGPSOptionsDialog::FirstField() const
{
    return m_ui->protocolCombo;
}

QString CGPSOptionsDialog::PortText(int32_t port)
{
    // The three special ports get their names, and any other value shows as its digits.
    // PortFromText reads back each of these texts except a negative number such as "-1".
    switch (port) {
    case kPortUsb:
        return QStringLiteral("USB");
    case kPortAuto:
        return QStringLiteral("AUTO");
    case kPortMass:
        return QStringLiteral("MASS");
    default:
        return QString::number(port);
    }
}

std::optional<int32_t> CGPSOptionsDialog::PortFromText(const QString& text)
{
    if (text == QLatin1String("USB"))
        return kPortUsb;
    if (text == QLatin1String("MASS"))
        return kPortMass;
    if (text == QLatin1String("AUTO"))
        return kPortAuto;
    const std::string digits = text.toStdString();
    // Only plain digits pass here, so "+5", " 5" and "-1" are refused before any conversion.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int32_t port = 0;
    // Digits beyond 32 bits are no port either.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // "99999999999" is all digits but overflows int32_t, so from_chars reports result_out_of_range
    // and no port is returned.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return port;
}

bool CGPSOptionsDialog::UpdateData(bool saveAndValidate)
{
    // Without a record to edit, both directions succeed and change nothing.
    if (!m_pOptions)
        return true;
    CQuillonOptions& options = *m_pOptions;
    if (!saveAndValidate) {
        // An empty protocol shows as Garmin. A name the combo does not list gives findText -1,
        // which leaves the combo with no selection.
        const QString protocol = options.GPS.IsEmpty() ? QStringLiteral("Garmin") : tarnwick::ToQString(options.GPS);
        m_ui->protocolCombo->setCurrentIndex(m_ui->protocolCombo->findText(protocol, Qt::MatchExactly));
        m_ui->portCombo->setCurrentText(PortText(options.GPSComPort));
        m_ui->portSettingsEdit->setText(tarnwick::ToQString(options.GPSComPortSettings));
        m_ui->colourCombo->SelectColour(options.GPSColor);
        m_ui->ageMarginEdit->setText(NumberText(options.AgeMargin));
        m_ui->capturePointerButton->SetColour(options.CapturePointerColor);
        m_ui->pointNameEdit->setText(QString::number(options.MaxPointName));
        m_ui->trackNameEdit->setText(QString::number(options.MaxTrackName));
        m_ui->routeNameEdit->setText(QString::number(options.MaxRouteName));
        m_ui->extendedCharSetCheck->setChecked(options.GPSExtendedCharSet);
        m_ui->maxNavPointsEdit->setText(QString::number(options.TrackConvertMaxPoints));
        m_ui->targetDeviationEdit->setText(QString::number(options.TrackConvertTargetDeviation));
        m_ui->dubiousSpacingEdit->setText(QString::number(options.DubiousSpacing));
        m_ui->showDubiousSpacingCheck->setChecked(options.ShowDubiousSpacing);
        m_ui->autoRemoveCheck->setChecked(options.AutoRemoveExcessPoints);
        return true;
    }
    // Each check that fails returns at once. Since the record is only written after the last
    // check, a refused field leaves it exactly as it was.
    const std::optional<double> margin = CheckNumberField(m_ui->ageMarginEdit);
    if (!margin)
        return false;
    const std::optional<int32_t> pointName = CheckIntegerField(m_ui->pointNameEdit);
    if (!pointName)
        return false;
    const std::optional<int32_t> trackName = CheckIntegerField(m_ui->trackNameEdit);
    if (!trackName)
        return false;
    const std::optional<int32_t> routeName = CheckIntegerField(m_ui->routeNameEdit);
    if (!routeName)
        return false;
    // The conversion of a track starts from these: what its dialog would refuse is refused here.
    const std::optional<uint32_t> maxPoints = CConvertTrackToNavRouteDialog::CheckMaxNavPoints(m_ui->maxNavPointsEdit);
    if (!maxPoints)
        return false;
    // Nothing past what the record's field holds: it would come back negative.
    const std::optional<uint32_t> deviation = CConvertTrackToNavRouteDialog::CheckTargetDeviation(
        m_ui->targetDeviationEdit, CQuillonOptions::kTrackConvertTargetDeviationRange.maximum);
    if (!deviation)
        return false;
    const CQuillonOptions::Range spacingRange = CQuillonOptions::kDubiousSpacingRange;
    const std::optional<int32_t> spacing =
        CheckIntegerField(m_ui->dubiousSpacingEdit, spacingRange.minimum, spacingRange.maximum);
    if (!spacing)
        return false;
    const std::optional<int32_t> port = PortFromText(m_ui->portCombo->currentText());
    if (!port) {
        ShowMessageBox("Port must be numeric or USB,MASS,AUTO", "Error", MessageButtons::Ok, MessageIcon::Error);
        // Focus goes back to the port so the user can correct it straight away.
        m_ui->portCombo->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Every field has passed; from here the whole record is written.
    options.GPSComPort = *port;
    options.MaxPointName = *pointName;
    options.MaxTrackName = *trackName;
    options.MaxRouteName = *routeName;
    options.TrackConvertMaxPoints = static_cast<int32_t>(*maxPoints);
    options.TrackConvertTargetDeviation = static_cast<int32_t>(*deviation);
    options.GPSComPortSettings = tarnwick::FromQString(m_ui->portSettingsEdit->text());
    // The protocol is stored as the combo's text, so a record that held an empty name gets
    // "Garmin" back when the combo lists it.
    options.GPS = tarnwick::FromQString(m_ui->protocolCombo->currentText());
    options.DubiousSpacing = *spacing;
    options.GPSExtendedCharSet = m_ui->extendedCharSetCheck->isChecked();
    options.ShowDubiousSpacing = m_ui->showDubiousSpacingCheck->isChecked();
    options.AutoRemoveExcessPoints = m_ui->autoRemoveCheck->isChecked();
    options.CapturePointerColor = m_ui->capturePointerButton->GetColour();
    options.AgeMargin = *margin;
    options.GPSColor = m_ui->colourCombo->GetColour(0);
    return true;
}

void CGPSOptionsDialog::OnSetFromGps()
{
    if (!m_pOptions)
        return;
    // Holds the dialog open for the whole handler. The constructor turns closing off and the
    // destructor turns it back on at every return, the early ones included. A host without
    // allowClose is left alone.
    struct CloseHold {
        const GpsOptionsHost& host;
        explicit CloseHold(const GpsOptionsHost& h) : host(h)
        {
            if (host.allowClose)
                host.allowClose(false);
        }
        ~CloseHold()
        {
            if (host.allowClose)
                host.allowClose(true);
        }
    } hold(m_host);
    // The page is saved first so the description uses what the user typed. A refused field, the
    // NMEA protocol or a host with no describe ends the handler here.
    if (!UpdateData(true) || m_pOptions->GPS == "NMEA" || !m_host.describe)
        return;
    CGPS unit;
    bool found = false;
    try {
        found = m_host.describe(unit, *m_pOptions);
    } catch (const CUserException&) {
        return; // a unit's description that is not well formed: the parser has said so
    }
    if (!found) {
        ShowMessageBox("Could not find GPS", "Error", MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    if (unit.ImportProtocols.empty()) {
        ShowMessageBox("Unsupported GPS", "Error", MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    CQuillonOptions& options = *m_pOptions;
    // A limit the table leaves at 0 keeps the user's own.
    const auto take = [](int32_t from, int32_t& to) {
        if (from != 0)
            to = from;
    };
    // A unit giving MaxPointName 10 and MaxTrackName 0 sets the point name limit to 10 and keeps
    // the user's track name limit.
    take(unit.MaxPointName, options.MaxPointName);
    take(unit.MaxTrackName, options.MaxTrackName);
    take(unit.MaxRouteName, options.MaxRouteName);
    // The unit's route point limit becomes the starting point count for converting a track.
    take(unit.MaxRoutePoints, options.TrackConvertMaxPoints);
    // Unlike the limits, the character set flag is taken as it is, so false overwrites a user's
    // true.
    options.GPSExtendedCharSet = unit.ExtendedCharSet;
    // The page is refilled so the new values show, before the closing hold ends on return.
    UpdateData(false);
}

/*
 * Reads and writes single values of the per-user store through QSettings, and each call opens the
 * store anew with the native format, user scope and the names from the header. A value lives under
 * a key that KeyOf builds from a group and a name. Writes sync at once and report the store's
 * status, and reads accept only the type they expect. RedirectSettingsFolder changes where later
 * calls find the file.
 */
#include "platform/SettingsStore.h"

#include <QByteArray>
#include <QSettings>
#include <QStringList>
#include <QString>
#include <QVariant>

namespace tarnwick {

namespace {

// Group "Settings\ToolBars" with name "Bar1" gives "Settings/ToolBars/Bar1"; an empty group gives
// the bare name, and a group that already ends in "/" gets no second one.
QString KeyOf(std::string_view group, std::string_view name)
{
    QString key = QString::fromUtf8(group.data(), static_cast<qsizetype>(group.size()));
    // Record names written in the registry's form ("Settings\ToolBars") name the same groups.
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!key.isEmpty() && !key.endsWith(QLatin1Char('/')))
        key += QLatin1Char('/');
    return key + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

std::vector<uint8_t> ReadSettingsBytes(std::string_view name, std::string_view group)
{
    if (name.empty())
        return {};
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation,
                       kSettingsApplication);
    QVariant value = settings.value(KeyOf(group, name));
    // Only a binary value is a record; text or numbers stored under the name read as nothing.
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    QByteArray bytes = value.toByteArray();
    // An empty byte array gives an empty vector, the same as a missing value.
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool WriteSettingsBytes(std::string_view name, const void* data, size_t size, std::string_view group)
{
    // Sizes above INT32_MAX are refused, as is a null pointer with bytes to copy; size 0 with a
    // null pointer stores an empty binary value.
    if (name.empty() || size > static_cast<size_t>(INT32_MAX) || (size != 0 && data == nullptr))
        return false;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation,
                       kSettingsApplication);
    settings.setValue(KeyOf(group, name),
                      QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
    // sync writes the file now, so that status() reports the outcome of this write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool SettingsGroupExists(std::string_view group)
{
    if (group.empty())
        return false;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation,
                       kSettingsApplication);
    QString name = QString::fromUtf8(group.data(), static_cast<qsizetype>(group.size()));
    // Registry-style backslashes become slashes, as in KeyOf, but without adding a name.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    settings.beginGroup(name);
    // childKeys and childGroups only list what is already there, so beginGroup on a missing group
    // creates nothing.
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
}

std::optional<std::string> ReadSettingsText(std::string_view name, std::string_view group)
{
    if (name.empty())
        return std::nullopt;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation,
                       kSettingsApplication);
    QVariant value = settings.value(KeyOf(group, name));
    if (value.typeId() == QMetaType::QString)
        return value.toString().toStdString();
    // An unquoted text with commas, written by hand, reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", ")).toStdString();
    return std::nullopt;
}

bool WriteSettingsText(std::string_view name, std::string_view text, std::string_view group)
{
    if (name.empty())
        return false;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation,
                       kSettingsApplication);
    // The text is stored as a QString, so ReadSettingsText reads it back, while ReadSettingsBytes
    // finds nothing under the same key.
    settings.setValue(KeyOf(group, name), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::string SettingsFilePath()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation,
                       kSettingsApplication);
    return settings.fileName().toStdString();
}

void RedirectSettingsFolder(const std::string& folder)
{
    QString path = QString::fromStdString(folder);
    // Both formats are redirected for the user scope; only QSettings objects made after this call
    // see the new folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

} // namespace tarnwick

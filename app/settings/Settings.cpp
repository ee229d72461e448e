// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/Settings.h"

#include "app/core/Error.h"
#include "app/settings/IniFile.h"
#include "app/settings/Secrets.h"

#include <QFile>

TParams Params;
QString SettingsFile;

namespace {

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

bool Settings::parseInteger(const QString &text, int32_t *value)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < size && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < size && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == size)
        return false;

    // Hexadecimal digits spell a 32-bit pattern, so that every value has a hexadecimal
    // spelling: "$FFFFFFFF" is -1, "$80000000" the smallest integer, and a sign in front
    // negates the pattern. Decimal values must fit the signed range.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    uint64_t magnitude = 0;
    for (; i < size; ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return false;
    }
    if (base == 16) {
        const uint32_t bits = uint32_t(magnitude);
        *value = int32_t(negative ? 0u - bits : bits);
    } else {
        *value = int32_t(negative ? -int64_t(magnitude) : int64_t(magnitude));
    }
    return true;
}

bool ReadIniBool(const QString &fileName, const QString &section, const QString &ident)
{
    int32_t value = 0;
    return Settings::parseInteger(IniFile::readString(fileName, section, ident), &value) &&
           value != 0;
}

int32_t ReadIniInteger(const QString &fileName, const QString &section, const QString &ident)
{
    int32_t value = 0;
    Settings::parseInteger(IniFile::readString(fileName, section, ident), &value);
    return value;
}

QString ReadIniString(const QString &fileName, const QString &section, const QString &ident)
{
    return IniFile::readString(fileName, section, ident);
}

void WriteIniBool(const QString &fileName, const QString &section, const QString &ident, bool value)
{
    IniFile::writeString(fileName, section, ident,
                         value ? QStringLiteral("1") : QStringLiteral("0"));
}

void WriteIniInteger(const QString &fileName, const QString &section, const QString &ident,
                     int32_t value)
{
    IniFile::writeString(fileName, section, ident, QString::number(value));
}

void WriteIniString(const QString &fileName, const QString &section, const QString &ident,
                    const QString &value)
{
    IniFile::writeString(fileName, section, ident, value);
}

// One file read per key, no cache: a key written anywhere in the program, or by another
// running copy, is what the next read sees.
TParams Settings::loadParams(const QString &fileName, Keyring keyring, bool *passwordPending)
{
    const QString general = QStringLiteral("General");
    const QString connection = QStringLiteral("Connection");
    TParams params;
    params.Direction = ReadIniInteger(fileName, general, QStringLiteral("Direction"));
    params.AutoPaste = ReadIniBool(fileName, general, QStringLiteral("AutoPaste"));
    params.AutoCopy = ReadIniBool(fileName, general, QStringLiteral("AutoCopy"));
    params.DisplayLanguage = ReadIniString(fileName, general, QStringLiteral("DisplayLanguage"));
    // A missing or empty key means a direct connection; only a value that reads as zero,
    // or one that is no number at all, selects the proxy.
    params.NoProxy = ReadIniBool(fileName, connection, QStringLiteral("NoProxy"));
    if (ReadIniString(fileName, connection, QStringLiteral("NoProxy")).isEmpty())
        params.NoProxy = true;
    params.Address = ReadIniString(fileName, connection, QStringLiteral("Address"));
    params.Port = ReadIniString(fileName, connection, QStringLiteral("Port"));
    params.UserName = ReadIniString(fileName, connection, QStringLiteral("UserName"));
    params.Password = ReadIniString(fileName, connection, QStringLiteral("Password"));
    // A value in the key comes from an older file or from a save without a keyring. The
    // keyring is asked only for a manual proxy, so a start with a direct connection never
    // waits on it.
    const bool fromKeyring = params.Password.isEmpty() && !params.NoProxy;
    if (passwordPending)
        *passwordPending = fromKeyring && keyring == Keyring::Later;
    if (fromKeyring && keyring == Keyring::Now)
        params.Password = readPendingPassword(fileName);
    params.ServiceURL = ReadIniString(fileName, connection, QStringLiteral("ServiceURL"));
    return params;
}

QString Settings::readPendingPassword(const QString &fileName)
{
    return Secrets::readProxyPassword(fileName).value_or(QString());
}

QString Settings::settingsFileBeside(const QString &exeDir)
{
    QString path = exeDir;
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path + QLatin1String(SettingsFileName);
}

namespace Settings {

namespace {

// Creates the file readable and writable by its owner alone, or makes it so; false when the
// system refuses (a file of another user, a file system without permissions).
bool makeOwnerOnly(const QString &fileName)
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QFile file(fileName);
    if (file.exists())
        return file.setPermissions(ownerOnly);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
}

} // namespace

void writeProxyPassword(const QString &fileName, const QString &password)
{
    const QString section = QStringLiteral("Connection");
    const QString key = QStringLiteral("Password");
    if (Secrets::writeProxyPassword(fileName, password)) {
        // The file no longer holds the secret, so its permissions stay as the user left them.
        WriteIniString(fileName, section, key, QString());
        return;
    }
    // Owner-only before the password is written, never just after: the atomic save gives
    // the new file the old one's permissions. A password the file would refuse anyway is
    // refused by the write below, with the file left as it was.
    if (!password.isEmpty() && IniFile::problemWith(password) == IniFile::ValueProblem::None &&
        !makeOwnerOnly(fileName))
        throw TzError(QStringLiteral("Unable to keep the password in %1: the file cannot be made "
                                     "readable by its owner only")
                          .arg(fileName));
    WriteIniString(fileName, section, key, password);
}

} // namespace Settings

// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/Settings.h"

#include "app/core/Error.h"
#include "app/settings/IniFile.h"
#include "app/settings/Secrets.h"

#include <optional>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <utility>

TParams Params;
QString SettingsFile;
QString LanguageFile;

namespace {

// Secrets handed to the keyring that has not answered yet, by entry and settings file; each
// with the number of its save, so that only the latest save of a file's secret decides.
struct OnItsWay
{
    quint64 save = 0;
    QString password;
    QString fileName;
    QLatin1String entry;
};

QString passwordKey(QLatin1String entry, const QString &fileName)
{
    return entry + u':' + QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

QHash<QString, OnItsWay> &onItsWay()
{
    static QHash<QString, OnItsWay> passwords;
    return passwords;
}

// The API keys the keyring gave, or the last ones saved, by passwordKey().
QHash<QString, QString> &apiKeysRead()
{
    static QHash<QString, QString> keys;
    return keys;
}

std::optional<QString> passwordOnItsWay(QLatin1String entry, const QString &fileName)
{
    const auto found = onItsWay().constFind(passwordKey(entry, fileName));
    if (found == onItsWay().cend())
        return std::nullopt;
    return found->password;
}

std::optional<QString> passwordOnItsWay(const QString &fileName)
{
    return passwordOnItsWay(QLatin1String(Secrets::ProxyPassword), fileName);
}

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

std::optional<int32_t> Settings::readNumber(const QString &fileName, const Key &key)
{
    int32_t value = 0;
    if (!parseInteger(ReadIniString(fileName, key.section, key.name), &value))
        return std::nullopt;
    return value;
}

QString Settings::readText(const QString &fileName, const Key &key)
{
    const QString value = ReadIniString(fileName, key.section, key.name);
    return value.isEmpty() ? QString(key.fallback) : value;
}

int32_t Settings::readInteger(const QString &fileName, const Key &key)
{
    if (const std::optional<int32_t> value = readNumber(fileName, key))
        return *value;
    int32_t fallback = 0;
    parseInteger(key.fallback, &fallback);
    return fallback;
}

bool Settings::readSwitch(const QString &fileName, const Key &key)
{
    return readInteger(fileName, key) != 0;
}

void Settings::writeText(const QString &fileName, const Key &key, const QString &value)
{
    WriteIniString(fileName, key.section, key.name, value);
}

void Settings::writeInteger(const QString &fileName, const Key &key, int32_t value)
{
    WriteIniInteger(fileName, key.section, key.name, value);
}

void Settings::writeSwitch(const QString &fileName, const Key &key, bool value)
{
    WriteIniBool(fileName, key.section, key.name, value);
}

// One file read per key: a key written anywhere in the program, or by another running copy,
// is what the next read sees.
TParams Settings::loadParams(const QString &fileName, Keyring keyring, bool *passwordPending)
{
    TParams params;
    params.Direction = readInteger(fileName, Keys::Direction);
    params.AutoPaste = readSwitch(fileName, Keys::AutoPaste);
    params.AutoCopy = readSwitch(fileName, Keys::AutoCopy);
    params.DisplayLanguage = readText(fileName, Keys::DisplayLanguage);
    // A missing or empty key reads as its default, a direct connection; unlike the other
    // switches, a value that is no number at all selects the proxy, as one that reads as
    // zero does.
    int32_t noProxy = 0;
    params.NoProxy = parseInteger(readText(fileName, Keys::NoProxy), &noProxy) && noProxy != 0;
    params.Address = readText(fileName, Keys::Address);
    params.Port = readText(fileName, Keys::Port);
    params.UserName = readText(fileName, Keys::UserName);
    params.Password = readText(fileName, Keys::Password);
    // A value in the key comes from an older file or from a save without a keyring. The
    // keyring is asked only for a manual proxy, so a start with a direct connection never
    // waits on it.
    bool fromKeyring = params.Password.isEmpty() && !params.NoProxy;
    if (const std::optional<QString> handedOver = passwordOnItsWay(fileName);
        fromKeyring && handedOver) {
        params.Password = *handedOver;
        fromKeyring = false;
    }
    if (passwordPending)
        *passwordPending = fromKeyring && keyring == Keyring::Later;
    if (fromKeyring && keyring == Keyring::Now)
        params.Password = readPendingPassword(fileName);
    params.ServiceURL = readText(fileName, Keys::ServiceURL);
    return params;
}

QString Settings::readPendingPassword(const QString &fileName, Secrets::Waiting waiting,
                                      bool *keyringSilent)
{
    if (keyringSilent)
        *keyringSilent = false;
    if (const std::optional<QString> handedOver = passwordOnItsWay(fileName))
        return *handedOver;
    return Secrets::readProxyPassword(fileName, waiting, keyringSilent).value_or(QString());
}

// As the proxy password: a key in the file comes from a save without a keyring. What the
// keyring answered is kept for the run: a translation must not wait on the keyring each time.
QString Settings::readEngineApiKey(const QString &fileName)
{
    if (const QString inFile = readText(fileName, Keys::EngineApiKey); !inFile.isEmpty())
        return inFile;
    const QLatin1String entry(Secrets::EngineApiKey);
    if (const std::optional<QString> handedOver = passwordOnItsWay(entry, fileName))
        return *handedOver;
    const QString key = passwordKey(entry, fileName);
    if (const auto kept = apiKeysRead().constFind(key); kept != apiKeysRead().cend())
        return *kept;
    if (!Secrets::reachable())
        return {};
    bool silent = false;
    const QString apiKey =
        Secrets::readSecret(entry, fileName, Secrets::Waiting::WithoutInput, &silent)
            .value_or(QString());
    if (!silent)
        apiKeysRead().insert(key, apiKey);
    return apiKey;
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

// A secret of the keyring: its entry, the key that holds it when the keyring does not, what a
// message calls it, and the signals that say where it went.
struct Secret
{
    QLatin1String entry;
    const Key &key;
    const char *called;
    void (PasswordSaves::*keptInKeyring)(const QString &);
    void (PasswordSaves::*keptInFile)(const QString &, const QString &);
};

const Secret ProxyPassword{QLatin1String(Secrets::ProxyPassword), Keys::Password, "password",
                           &PasswordSaves::keptInKeyring, &PasswordSaves::keptInFile};
const Secret EngineApiKey{QLatin1String(Secrets::EngineApiKey), Keys::EngineApiKey, "API key",
                          &PasswordSaves::apiKeyKeptInKeyring, &PasswordSaves::apiKeyKeptInFile};

const Secret &secretOf(QLatin1String entry)
{
    return entry == EngineApiKey.entry ? EngineApiKey : ProxyPassword;
}

// Owner-only before the secret is written, never just after: the atomic save gives the new
// file the old one's permissions. A secret the file would refuse anyway is refused by the
// write below, with the file left as it was.
void writePasswordIntoFile(const Secret &secret, const QString &fileName, const QString &password)
{
    if (!password.isEmpty() && IniFile::problemWith(password) == IniFile::ValueProblem::None &&
        !makeOwnerOnly(fileName))
        throw TzError(QStringLiteral("Unable to keep the %1 in %2: the file cannot be made "
                                     "readable by its owner only")
                          .arg(QLatin1String(secret.called), fileName));
    writeText(fileName, secret.key, password);
}

// What the keyring did not take goes into the file; a refusal of the file is told, not thrown,
// as no command is under way to report it.
void keepInFile(const Secret &secret, const QString &fileName, const QString &password)
{
    QString problem;
    try {
        writePasswordIntoFile(secret, fileName, password);
    } catch (const TzError &error) {
        problem = error.message();
    }
    emit(PasswordSaves::instance().*secret.keptInFile)(fileName, problem);
}

void writeSecret(const Secret &secret, const QString &fileName, const QString &password)
{
    const QString key = passwordKey(secret.entry, fileName);
    if (!Secrets::reachable()) {
        onItsWay().remove(key);
        writePasswordIntoFile(secret, fileName, password);
        return;
    }
    // The file no longer holds the secret, so its permissions stay as the user left them.
    writeText(fileName, secret.key, QString());
    static quint64 saves = 0;
    const quint64 save = ++saves;
    onItsWay().insert(key, {save, password, fileName, secret.entry});
    Secrets::writeSecret(secret.entry, fileName, password, &PasswordSaves::instance(),
                         [&secret, fileName, password, key, save](bool stored) {
                             const auto found = onItsWay().constFind(key);
                             if (found == onItsWay().cend() || found->save != save)
                                 return; // a later save decides, or the program is ending
                             onItsWay().remove(key);
                             if (stored)
                                 emit(PasswordSaves::instance().*secret.keptInKeyring)(fileName);
                             else if (!password.isEmpty())
                                 keepInFile(secret, fileName, password);
                         });
}

} // namespace

PasswordSaves::PasswordSaves()
{
    // A secret the keyring has not answered for is not lost with the program.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [] {
            const QHash<QString, OnItsWay> unanswered = std::exchange(onItsWay(), {});
            for (const OnItsWay &waiting : unanswered)
                if (!waiting.password.isEmpty())
                    keepInFile(secretOf(waiting.entry), waiting.fileName, waiting.password);
        });
}

PasswordSaves &PasswordSaves::instance()
{
    static PasswordSaves saves;
    return saves;
}

void writeProxyPassword(const QString &fileName, const QString &password)
{
    writeSecret(ProxyPassword, fileName, password);
}

void writeEngineApiKey(const QString &fileName, const QString &apiKey)
{
    apiKeysRead().insert(passwordKey(EngineApiKey.entry, fileName), apiKey);
    writeSecret(EngineApiKey, fileName, apiKey);
}

} // namespace Settings

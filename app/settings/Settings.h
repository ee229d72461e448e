// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/settings/Secrets.h"
#include "app/settings/SettingKeys.h"

#include <cstdint>
#include <optional>
#include <QObject>
#include <QString>

// The user's settings, as loaded from the settings file.
struct TParams
{
    int32_t Direction = 0; // 0: English to Vietnamese; any other value: Vietnamese to English
    bool AutoPaste = false;
    bool AutoCopy = false;
    QString DisplayLanguage;
    bool NoProxy = false;
    QString Address;
    QString Port; // as typed; converted when the proxy is applied
    QString UserName;
    QString Password;
    // Base address of the translation service (scheme, host, optional port); empty means
    // the built-in default. Not shown in the Options dialog.
    QString ServiceURL;
};

extern TParams Params;
// Full path of the settings file, where AppPaths::settingsFile() placed it at start.
extern QString SettingsFile;
// The active language file, relative to the executable's folder: "./Languages/<name>.lng".
extern QString LanguageFile;

inline constexpr char SettingsFileName[] = "Tranzora.ini";

// The only access to the settings file, one key per call. Defaults are fixed here:
// false, 0 and the empty text.
bool ReadIniBool(const QString &fileName, const QString &section, const QString &ident);
int32_t ReadIniInteger(const QString &fileName, const QString &section, const QString &ident);
QString ReadIniString(const QString &fileName, const QString &section, const QString &ident);
void WriteIniBool(const QString &fileName, const QString &section, const QString &ident,
                  bool value);
void WriteIniInteger(const QString &fileName, const QString &section, const QString &ident,
                     int32_t value);
void WriteIniString(const QString &fileName, const QString &section, const QString &ident,
                    const QString &value);

namespace Settings {

// Reads an integer the way the settings file stores them: leading blanks, an optional sign,
// decimal digits or hexadecimal digits after "$" or "0x"/"0X". Hexadecimal digits are a
// 32-bit pattern ("$FFFFFFFF" is -1, larger is out of range) that a "-" negates. Anything
// else, an empty text or a value outside the signed 32-bit range returns false and leaves
// *value alone.
bool parseInteger(const QString &text, int32_t *value);

// The keys of Keys, one read or write of the file per call, on the helpers above. A key that is
// missing or empty reads as its default, and so does an integer or a switch whose value is no
// number (parseInteger); a switch is on when its number is not zero.
QString readText(const QString &fileName, const Key &key);
int32_t readInteger(const QString &fileName, const Key &key);
bool readSwitch(const QString &fileName, const Key &key);
// The number in the key, for a caller that keeps what it has when there is none: nothing when
// the key is missing, empty or no number.
std::optional<int32_t> readNumber(const QString &fileName, const Key &key);
// Each throws TzError ("Unable to write to %s") when the write fails.
void writeText(const QString &fileName, const Key &key, const QString &value);
void writeInteger(const QString &fileName, const Key &key, int32_t value);
void writeSwitch(const QString &fileName, const Key &key, bool value);

// Every key of the file, read in the documented order (Direction, AutoPaste, AutoCopy,
// DisplayLanguage, NoProxy with its empty-means-direct rule, Address, Port, UserName,
// Password, then ServiceURL). Every field is overwritten. An empty "Password" key of a manual
// proxy is taken from the desktop's keyring; a direct connection never asks the keyring.
// With keyring Later, that password is left empty and *passwordPending (when given) says
// whether the keyring is still to be asked (readPendingPassword), so a start does not wait
// on the keyring before the first request needs it.
enum class Keyring
{
    Now,
    Later
};
TParams loadParams(const QString &fileName, Keyring keyring = Keyring::Now,
                   bool *passwordPending = nullptr);
// The password that loadParams left to the keyring. A keyring that does not answer within
// Secrets::ReadWait gives none, and sets *keyringSilent when given; the read waits as waiting
// says.
QString readPendingPassword(const QString &fileName,
                            Secrets::Waiting waiting = Secrets::Waiting::WithoutInput,
                            bool *keyringSilent = nullptr);

// Writes "Connection"/"Password" without waiting on the keyring. Where a keyring can be
// reached, the key is emptied and the password handed to the keyring, and the call returns at
// once; until the keyring has answered, loads in this process get the password from memory.
// Should the keyring refuse it or not answer within Secrets::WriteWait, the password goes into
// the key after all, and PasswordSaves says so. Without a keyring it goes into the key at once.
// Whenever the key holds a password, the settings file is made readable by its owner only
// first; when that cannot be done, the password is not written and TzError says why (thrown
// here, or told by PasswordSaves after a keyring's failure). Passwords still with the keyring
// when the application quits go into the key then.
void writeProxyPassword(const QString &fileName, const QString &password);

// "Engine"/"ApiKey", the API key of the engine of the user's own, written as writeProxyPassword
// writes the proxy password (owner-only in the file when no keyring keeps it; PasswordSaves says
// where a key handed to the keyring ended up).
void writeEngineApiKey(const QString &fileName, const QString &apiKey);
// The engine's API key: the key's value when the file holds one, else the one on its way to the
// keyring, else the keyring's, which may wait on the keyring (as readPendingPassword does); empty
// when there is none. Call it when the key is needed, not at start. The keyring is asked once
// per settings file in a run: its answer is kept until writeEngineApiKey gives another key (a
// keyring that did not answer is asked again next time).
QString readEngineApiKey(const QString &fileName);

// Where the passwords and keys handed to the keyring ended up.
class PasswordSaves final : public QObject
{
    Q_OBJECT
public:
    static PasswordSaves &instance();

signals:
    void keptInKeyring(const QString &fileName);
    // The keyring did not take it, and it went into the settings file; when even that failed,
    // problem says why and the password is nowhere.
    void keptInFile(const QString &fileName, const QString &problem);
    // The same for the engine's API key.
    void apiKeyKeptInKeyring(const QString &fileName);
    void apiKeyKeptInFile(const QString &fileName, const QString &problem);

private:
    PasswordSaves();
};

// The settings file beside the given executable folder (with or without trailing slash).
QString settingsFileBeside(const QString &exeDir);

} // namespace Settings

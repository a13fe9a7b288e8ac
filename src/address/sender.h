#pragma once

#include "document/mergetexts.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <optional>

// The sender (差出人): one record of the address book whose fields fill the frames that ask for
// them, chosen per run.
namespace kavrel {

struct SenderChoice {
    QString Root;        // the address data root (AddressDataRoot), "/" at the end
    int Group = -1;
    QString Record;      // the file name as the record list shows it

    bool IsSet() const { return Group >= 0 && !Record.isEmpty(); }
    bool operator==(const SenderChoice&) const = default;
};

// Reads the sender's fields (without honorifics). False with a message when the record is not
// there any more (deleted or renamed) or the group has gone.
bool ReadSender(const SenderChoice& choice, MergeTexts& texts, QString* error);

// The sender chosen last in the merge and print dialogs, which the window's export and preview use
// as well. Kept in a small text file of the user's ("sender.txt"): the group number and the
// record's file name, one a line; no file or an empty one is no sender. The data root is not kept:
// it is the one in use.
QString DefaultSenderMemoryPath();
SenderChoice RememberedSender(const QString& memoryPath, const QString& root);
bool RememberSender(const QString& memoryPath, const SenderChoice& choice, QString* error = nullptr);

// The remembered sender's fields, when one is remembered and still there. A remembered record
// that is gone gives false and says so in error; none remembered gives true and no texts.
bool LoadRememberedSender(const QString& memoryPath, const QString& root, std::optional<MergeTexts>& texts,
    QString* error);

// The command line's "--sender-group N --sender RECORD" (with "--data ROOT" or the user's data
// root), added to a parser and read back.
class SenderOptions {
public:
    void AddTo(QCommandLineParser& parser) const;
    // False on bad usage (one of the two without the other, a group that is not a number).
    bool Read(const QCommandLineParser& parser);
    bool Given() const { return group_.has_value(); }
    // Reads the sender the options name; dataRoot is --data as given (empty: the user's own).
    // False with the message.
    bool Load(const QString& dataRoot, MergeTexts& texts, QString* error) const;

private:
    QCommandLineOption group_option_{QStringLiteral("sender-group"), QString(), QStringLiteral("N")};
    QCommandLineOption record_option_{QStringLiteral("sender"), QString(), QStringLiteral("RECORD")};
    std::optional<int> group_;
    QString record_;
};

} // namespace kavrel

#pragma once

#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// Which label sheet each template was last merged onto, so that a merge starts on the sheet its
// template was made for and every other template starts on plain pages. Kept in a small text
// file of the user's ("labelruns.txt" beside the label layouts), the most recent first.
namespace kavrel {

// AppDataFolder + "/labelruns.txt".
QString LabelRunsPath(const QString& appDataFolder);
QString DefaultLabelRunsPath();

// Whether a page is the size of a postcard or a reply-paid double card, either way up: such a
// template is printed on cards, never started on labels.
bool IsPostcardSize(QSizeF mm);

class LabelRunMemory {
public:
    // The file is read once here; a missing or unreadable file remembers nothing.
    explicit LabelRunMemory(QString path);

    // The sheet the template at templatePath was last merged onto, or nothing: it was last
    // merged onto plain pages, never merged, or has no file yet.
    std::optional<QString> SheetFor(const QString& templatePath) const;

    // A run of templatePath onto sheet (nothing: plain pages), written at once. A template
    // without a file is not remembered. False with the reason when the file cannot be written.
    bool Remember(const QString& templatePath, const std::optional<QString>& sheet, QString* error = nullptr);

    static constexpr int kKept = 200;   // templates remembered, the most recent

private:
    QString path_;
    std::vector<std::pair<QString, QString>> entries_;   // template path, sheet name
};

} // namespace kavrel

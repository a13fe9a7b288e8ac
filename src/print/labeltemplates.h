#pragma once

#include "print/labelsheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Label sheets from files in gLabels' XML template format (a <Glabels-templates> root holding
// <Template brand part size description> elements with one label shape each and its <Layout>),
// read as data. The file is read whole up to a limit, without a DTD and so without entities.
namespace kavrel {

// Larger files are refused: the biggest published collections are a few hundred kilobytes.
constexpr qint64 kLabelTemplateFileLimit = 4 * 1024 * 1024;

struct LabelTemplates {
    bool Ok = false;
    QString Error;                   // why the file cannot be read at all
    std::vector<LabelSheet> Sheets;  // named "BRAND PART", the part among Parts
    QStringList Skipped;             // templates that are not one grid of labels, with the reason
};

// Reads the templates of the file's text.
LabelTemplates ParseLabelTemplates(const QByteArray& xml);
// Reads the file (at most kLabelTemplateFileLimit bytes).
LabelTemplates ReadLabelTemplateFile(const QString& path);

// Where the system keeps such files, the ones that exist (Debian's glabels-data and the like).
QStringList SystemLabelTemplateFolders();

} // namespace kavrel

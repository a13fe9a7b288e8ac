#pragma once

#include "document/frametable.h"
#include "document/templatefile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The document as JSON, for the batch commands: what dump writes and build reads.
namespace kavrel {

QString TemplateLayoutName(TemplateLayout layout);   // "current", "intermediate", "oldest"

// The whole document; pictures are named by their files in templatePath + ".files", as the
// template at templatePath stores them.
QJsonObject DocumentToJson(const Document& doc, TemplateLayout layout, const QString& templatePath);

// Reads a document in the same schema into doc. Keys that are absent keep doc's values;
// "kind" and "layout" are ignored. A picture is a file path or {"file": path, ...}; relative
// paths are taken from baseFolder. On failure doc is unchanged and error holds one line.
bool DocumentFromJson(const QJsonObject& json, Document& doc, QString& error, const QString& baseFolder = QString());
bool DocumentFromJson(const QByteArray& json, Document& doc, QString& error, const QString& baseFolder = QString());

} // namespace kavrel

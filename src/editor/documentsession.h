#pragma once

#include "document/frametable.h"
#include "render/textmeasure.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <unordered_map>

namespace kavrel {

// What a step did to a frame, for whoever shows it.
enum class FrameChange {
    Place,   // only moved: LeftMm, TopMm
    Look,    // anything else that shows (text, font, size, kind, picture, in use)
};

// The names of the steps, as the undo and redo entries show them.
namespace step {
inline const QString kAddTextFrame = QStringLiteral("文字枠の追加");
inline const QString kAddShapeFrame = QStringLiteral("図形枠の追加");
inline const QString kAddPictureFrame = QStringLiteral("画像枠の追加");
inline const QString kAddMergeFrame = QStringLiteral("Pelno枠の追加");
inline const QString kRemoveMergeFrame = QStringLiteral("Pelno枠の削除");
inline const QString kMoveFrame = QStringLiteral("枠の移動");
inline const QString kResizeFrame = QStringLiteral("枠のサイズ変更");
inline const QString kDeleteFrame = QStringLiteral("枠の削除");
inline const QString kDuplicateFrame = QStringLiteral("枠の複製");
inline const QString kEditText = QStringLiteral("文字の編集");
inline const QString kEditShape = QStringLiteral("図形の編集");
inline const QString kToFront = QStringLiteral("最前面へ移動");
inline const QString kToBack = QStringLiteral("最背面へ移動");
inline const QString kPaperSize = QStringLiteral("用紙サイズの変更");
inline const QString kLoadPicture = QStringLiteral("画像の読込");
inline const QString kTurnPicture = QStringLiteral("画像の回転");
inline const QString kLoadUnderlay = QStringLiteral("下敷画像の読込");
inline const QString kDeleteUnderlay = QStringLiteral("下敷画像の削除");
inline const QString kTurnUnderlay = QStringLiteral("下敷画像の回転");
inline const QString kPrintOffsets = QStringLiteral("印刷位置の変更");
inline const QString kPlaceUnderlay = QStringLiteral("下敷画像の位置・サイズ調整");
} // namespace step

// The one open document with its selected frame and its unsaved state. Every change of the
// document goes through here as one step of a QUndoStack; whoever shows the document (the canvas,
// the read-outs, the window) listens to the signals and follows, the way views follow a model.
// A step that changes what a frame shows also applies the layout rule (grown text, fitted
// pictures) to that frame, at the page's scale, as part of the step. Nothing else writes the
// document: opening, zooming and drawing leave it as it is.
class DocumentSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kKeepSelection = -2;

    explicit DocumentSession(const QString& defaultFontName, QObject* parent = nullptr);
    ~DocumentSession() override;

    const Document& Doc() const { return doc_; }
    const FrameRecord& Frame(int slot) const { return doc_.Frames[slot]; }
    const QString& DefaultFontName() const { return defaultFontName_; }
    // 1..52, -1 when none.
    int SelectedFrame() const { return selected_; }
    // True when the document differs from the state last created, opened or saved.
    bool IsDirty() const { return !history_.isClean(); }
    QUndoStack& History() { return history_; }
    // The template file the document was opened from or saved to; empty for a new one.
    const QString& FilePath() const { return filePath_; }
    // The scale the view shows the page at, for commands that size a new picture by its pixels.
    // The layout rule never depends on it.
    int CanvasScale() const { return canvasScale_; }
    TextMeasurer& Measurer() const { return measurer_; }

    // ---- Whole documents. Each starts an empty history with the document unchanged.
    // The empty document (three text frames, A4); the underlay and the print offsets stay.
    void NewDocument();
    // A document read from path.
    void OpenDocument(const Document& doc, const QString& path);
    // The document was saved to path: from here on it counts as unchanged.
    void MarkSaved(const QString& path);

    // ---- Not steps: view state and selection.
    // The canvas scale the designer shows at (a zoom change). The document does not change.
    void SetCanvasScale(int canvasScale);
    void Select(int slot);
    // The underlay's stretch as the settings of the last run left it, put in place at start-up
    // as part of the empty document: no step, the document stays unchanged.
    void RestoreUnderlayStretch(int extraWidthMm, int extraHeightMm);

    // ---- Steps. Each change is one entry of the history, named `name`; a change that changes
    // nothing is no step. The frames whose look changed are laid out at the canvas scale.
    // selectAfter: the selected frame afterwards (kKeepSelection: as it is).
    void Perform(const QString& name, const std::function<void(Document&)>& change,
        int selectAfter = kKeepSelection);
    // A frame moved to whole millimetres. Key moves of one frame in a row merge into one step.
    void MoveFrame(int slot, std::int16_t leftMm, std::int16_t topMm, bool byKey = false);
    // A frame resized by the mouse.
    void ResizeFrame(int slot, std::int16_t widthMm, std::int16_t heightMm);
    // The underlay's shift and stretch. Presses and slider moves in a row merge into one step,
    // as the arrow keys do for a frame.
    void SetUnderlayPlacement(std::int16_t leftMm, std::int16_t topMm, int extraWidthMm, int extraHeightMm);

    // A picture that is already held by the document or the history is shared, not kept twice:
    // loading the same photo again costs no memory.
    QImage SharedPicture(const QImage& picture);

signals:
    // A frame's record or picture changed.
    void FrameChanged(int slot, kavrel::FrameChange change);
    // The stacking (ZOrder) changed.
    void StackingChanged();
    // The paper size changed.
    void PaperChanged();
    // The underlay picture or its placement changed.
    void UnderlayChanged();
    // A whole new document (new, open): everything follows.
    void DocumentReplaced();
    void SelectionChanged(int slot);
    // The document became changed, or unchanged again.
    void DirtyChanged(bool dirty);
    void FilePathChanged(const QString& path);

private:
    friend class DocumentStep;
    struct Side;
    void Apply(const Side& to, const Side& from);
    void Push(const QString& name, const Document& before, int selectionBefore, int selectAfter, int mergeKey);
    void StartHistory();

    QString defaultFontName_;
    TextMeasurer& measurer_;
    Document doc_;
    int selected_ = -1;
    int canvasScale_ = 3;
    QString filePath_;
    QUndoStack history_;
    std::unordered_multimap<size_t, QImage> pictures_;
};

} // namespace kavrel

Q_DECLARE_METATYPE(kavrel::FrameChange)

#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace kavrel {

class AddressSession;

// The groups of the address book: a narrow list with its buttons (追加, 名前, 削除, ▲, ▼), and
// while there is none, what to do first. Choosing a group asks the session, which settles the
// form first; when the user keeps the form, the list stays on the group shown.
class GroupListPane : public QWidget {
    Q_OBJECT
public:
    explicit GroupListPane(AddressSession* session, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    QLabel* EmptyHint() const { return emptyHint_; }

    // The buttons' commands, asking for names and confirmation as the buttons do.
    void AskAddGroup();
    void AskRenameGroup();
    bool AskDeleteGroup(int position);

private:
    void Fill();
    void Follow(int position);

    AddressSession* session_;
    QLabel* emptyHint_ = nullptr;
    QListWidget* list_ = nullptr;
};

} // namespace kavrel

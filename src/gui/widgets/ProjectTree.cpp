/*
 * Keeps a four-level tree of project, lines, points and measurements in step with the document,
 * which it observes: items are added as measurements are recorded, and removed or put back in
 * store order when points or measurements are removed or restored. Each item carries its kind and
 * number in item data roles, and children are looked up by their label text. Selecting an item
 * calls the document's Select method with numbers read from the item and its ancestors, then emits
 * selectionShown. Deleting goes through the document, whose PointRemoved or MeasurementRemoved
 * callback then drops the item.
 */
#include "widgets/ProjectTree.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <algorithm>

namespace orvex {

namespace {

// Both roles live on column 0; the kind is stored as its int value.
constexpr int kKindRole = Qt::UserRole;
constexpr int kNumberRole = Qt::UserRole + 1;

// The kind picks a prefix, and the number is zero-padded to four digits, so number 7 gives the
// prefix followed by "0007". FindChild matches these texts, so a child is found by kind and number
// together.
QString Label(TreeItemKind kind, int32_t number) {
    const char* format = kind == TreeItemKind::Line    ? "线号%04d"
                         : kind == TreeItemKind::Point ? "点号%04d"
                                                       : "测量%04d";
    return QString::asprintf(format, number);
}

int32_t Number(const QTreeWidgetItem* item) {
    return item->data(0, kNumberRole).toInt();
}

} // namespace

// The tree registers as an observer here, and the destructor removes it, so the document never
// calls into a destroyed tree.
ProjectTree::ProjectTree(ProjectDocument& doc, QWidget* parent) : QTreeWidget(parent), doc_(doc) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    // Four levels in a narrow pane: small steps, whole labels, a scroll bar when needed.
    setIndentation(12);
    setTextElideMode(Qt::ElideNone);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    doc_.AddObserver(this);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnCurrentItemChanged(current); });
}

ProjectTree::~ProjectTree() {
    doc_.RemoveObserver(this);
}

TreeItemKind ProjectTree::Kind(const QTreeWidgetItem* item) {
    return static_cast<TreeItemKind>(item->data(0, kKindRole).toInt());
}

// Signals are blocked so that clearing does not fire currentItemChanged and select something in
// the document. Without a set document location the tree stays empty and root_ stays null.
void ProjectTree::ResetTree() {
    const QSignalBlocker quiet(this);
    clear();
    root_ = nullptr;
    if (doc_.Location().IsSet()) {
        root_ = new QTreeWidgetItem(this, {QString::fromStdString(doc_.Location().Name())});
        root_->setIcon(0, TreeIcon(TreeItemKind::Project));
        root_->setData(0, kKindRole, static_cast<int>(TreeItemKind::Project));
        root_->setData(0, kNumberRole, 0);
        root_->setExpanded(true);
    }
}

// Every append expands its parent, so newly loaded lines and points show open.
QTreeWidgetItem* ProjectTree::AppendItem(QTreeWidgetItem* parent, TreeItemKind kind,
                                         int32_t number) {
    auto* item = new QTreeWidgetItem(parent, {Label(kind, number)});
    item->setIcon(0, TreeIcon(kind));
    item->setData(0, kKindRole, static_cast<int>(kind));
    item->setData(0, kNumberRole, number);
    parent->setExpanded(true);
    return item;
}

// Returns null when no child has the text; with duplicate texts, the last one wins.
QTreeWidgetItem* ProjectTree::FindChild(QTreeWidgetItem* parent, const QString& text) {
    // Children have texts of their own; the one asked for while a project loads is the last.
    for (int i = parent->childCount() - 1; i >= 0; --i) {
        if (parent->child(i)->text(0) == text) {
            return parent->child(i);
        }
    }
    return nullptr;
}

void ProjectTree::AddMeasurementItem(int32_t lineNumber, int32_t pointNumber, int32_t index) {
    if (!root_) {
        ResetTree();
        if (!root_) {
            return;
        }
    }
    QTreeWidgetItem* line = FindChild(root_, Label(TreeItemKind::Line, lineNumber));
    if (!line) {
        line = AppendItem(root_, TreeItemKind::Line, lineNumber);
    }
    QTreeWidgetItem* point = FindChild(line, Label(TreeItemKind::Point, pointNumber));
    if (!point) {
        point = AppendItem(line, TreeItemKind::Point, pointNumber);
    }
    // A measurement read again replaces its item, which moves to the end.
    if (QTreeWidgetItem* old = FindChild(point, Label(TreeItemKind::Measurement, index))) {
        // Signals are blocked so that deleting a current item does not select its neighbour in the
        // document.
        const QSignalBlocker quiet(this);
        delete old;
    }
    AppendItem(point, TreeItemKind::Measurement, index);
}

void ProjectTree::RenameRoot(const QString& name) {
    if (root_) {
        root_->setText(0, name);
    }
}

// Only the line items change; points keep their own state and show again when their line opens.
void ProjectTree::FoldLines(bool fold) {
    if (!root_) {
        return;
    }
    for (int i = 0; i < root_->childCount(); ++i) {
        root_->child(i)->setExpanded(!fold);
    }
}

void ProjectTree::FoldPoints(bool fold) {
    if (!root_) {
        return;
    }
    for (int i = 0; i < root_->childCount(); ++i) {
        QTreeWidgetItem* line = root_->child(i);
        for (int j = 0; j < line->childCount(); ++j) {
            line->child(j)->setExpanded(!fold);
        }
    }
}

// A measurement's line and point numbers come from its grandparent and parent. A project item or a
// null item selects nothing in the document, but selectionShown is still emitted.
void ProjectTree::OnCurrentItemChanged(QTreeWidgetItem* current) {
    if (current) {
        switch (Kind(current)) {
        case TreeItemKind::Line:
            doc_.SelectLine(Number(current));
            break;
        case TreeItemKind::Point:
            doc_.SelectPoint(Number(current->parent()), Number(current));
            break;
        case TreeItemKind::Measurement:
            doc_.SelectMeasurement(Number(current->parent()->parent()), Number(current->parent()),
                                   Number(current));
            break;
        case TreeItemKind::Project:
            break;
        }
    }
    emit selectionShown();
}

// Only points and measurements are deleted; a line or the project returns false and leaves the
// document untouched.
bool ProjectTree::DeleteSelected() {
    QTreeWidgetItem* item = currentItem();
    if (!item) {
        return false;
    }
    const TreeItemKind kind = Kind(item);
    if (kind == TreeItemKind::Measurement) {
        doc_.DeleteMeasurement(Number(item->parent()->parent()), Number(item->parent()),
                               Number(item));
    } else if (kind == TreeItemKind::Point) {
        doc_.DeletePoint(Number(item->parent()), Number(item));
    } else {
        return false;
    }
    // The document has taken the item out (PointRemoved, MeasurementRemoved).
    if (root_) {
        root_->setExpanded(true);
    }
    return true;
}

QTreeWidgetItem* ProjectTree::FindLineItem(int32_t lineNumber) const {
    return root_ ? FindChild(root_, Label(TreeItemKind::Line, lineNumber)) : nullptr;
}

QTreeWidgetItem* ProjectTree::FindPointItem(int32_t lineNumber, int32_t pointNumber) const {
    QTreeWidgetItem* line = FindLineItem(lineNumber);
    return line ? FindChild(line, Label(TreeItemKind::Point, pointNumber)) : nullptr;
}

// Deleting the current item moves the selection on, and the views follow it.
void ProjectTree::PointRemoved(int32_t lineNumber, int32_t pointNumber) {
    // Deleting a null pointer does nothing, so a point without an item is ignored.
    delete FindPointItem(lineNumber, pointNumber);
}

void ProjectTree::MeasurementRemoved(int32_t lineNumber, int32_t pointNumber, int32_t index) {
    if (QTreeWidgetItem* point = FindPointItem(lineNumber, pointNumber)) {
        delete FindChild(point, Label(TreeItemKind::Measurement, index));
    }
}

// storeOrder lists the store's numbers in order. The item goes before the first later element that
// already has an item, or at the end when there is none or when number is not listed. For example,
// with storeOrder {5, 8, 9} and items for 5 and 9 at 0 and 1, number 8 is inserted at 1. Unlike
// AppendItem, this does not expand the parent.
QTreeWidgetItem* ProjectTree::InsertItem(QTreeWidgetItem* parent, TreeItemKind kind, int32_t number,
                                         const std::vector<int32_t>& storeOrder) {
    auto here = std::find(storeOrder.begin(), storeOrder.end(), number);
    int at = parent->childCount();
    for (auto next = here == storeOrder.end() ? here : here + 1; next != storeOrder.end(); ++next) {
        if (QTreeWidgetItem* item = FindChild(parent, Label(kind, *next))) {
            at = parent->indexOfChild(item);
            break;
        }
    }
    auto* item = new QTreeWidgetItem({Label(kind, number)});
    item->setIcon(0, TreeIcon(kind));
    item->setData(0, kKindRole, static_cast<int>(kind));
    item->setData(0, kNumberRole, number);
    parent->insertChild(at, item);
    return item;
}

// This needs the point in the store, its line item present and no point item yet, so a repeated
// call adds no duplicate and no line item is recreated. Measurements are appended in store order.
void ProjectTree::PointRestored(int32_t lineNumber, int32_t pointNumber) {
    const SurveyLine* line = doc_.store.FindLine(lineNumber);
    const SurveyPoint* point = line ? line->FindPoint(pointNumber) : nullptr;
    QTreeWidgetItem* lineItem = FindLineItem(lineNumber);
    if (!point || !lineItem || FindPointItem(lineNumber, pointNumber)) {
        return;
    }
    std::vector<int32_t> order;
    for (const auto& p : line->points) {
        order.push_back(p->pointNumber);
    }
    QTreeWidgetItem* item = InsertItem(lineItem, TreeItemKind::Point, pointNumber, order);
    for (const auto& m : point->measurements) {
        AppendItem(item, TreeItemKind::Measurement, m->index);
    }
    item->setExpanded(true);
}

// As with points, a missing store point or point item, or an existing item, makes this a no-op.
void ProjectTree::MeasurementRestored(int32_t lineNumber, int32_t pointNumber, int32_t index) {
    const SurveyPoint* point = doc_.store.FindPoint(lineNumber, pointNumber);
    QTreeWidgetItem* pointItem = FindPointItem(lineNumber, pointNumber);
    if (!point || !pointItem || FindChild(pointItem, Label(TreeItemKind::Measurement, index))) {
        return;
    }
    std::vector<int32_t> order;
    for (const auto& m : point->measurements) {
        order.push_back(m->index);
    }
    InsertItem(pointItem, TreeItemKind::Measurement, index, order);
}

// The menu acts on the current item, not on the item under the cursor, and appears only for points
// and measurements.
void ProjectTree::contextMenuEvent(QContextMenuEvent* event) {
    const QTreeWidgetItem* item = currentItem();
    if (!item || (Kind(item) != TreeItemKind::Point && Kind(item) != TreeItemKind::Measurement)) {
        return;
    }
    QMenu menu(this);
    QAction* remove = menu.addAction(tr("删除该项(&D)"));
    if (menu.exec(event->globalPos()) == remove) {
        DeleteSelected();
    }
}

} // namespace orvex

#pragma once

#include <QIcon>

namespace orvex {

enum class TreeItemKind { Project = 0, Line = 7, Point = 3, Measurement = 2 };

// The icons of the project tree, drawn by the program itself.
QIcon TreeIcon(TreeItemKind kind);

} // namespace orvex

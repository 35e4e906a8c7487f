// The Edit Paragraph Style Sheet dialog in style-sheet mode, over paraWork
// of the style sheet edit transaction: true when it ended with OK.
#pragma once

bool RunEditParagraphStyleDialog();

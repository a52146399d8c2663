// The one kind of menu: a title over a list of labels, one highlighted,
// moved with the menu keys and answered with select (or back). Runs inside
// the calling script and blocks it until the menu closes.
#pragma once

enum class MenuLayout { vertical, horizontal };

struct Menu {
    const char* title;
    int item_count;
    // The label of item i; items are drawn in index order.
    const char* (*item_label)(int index);
    MenuLayout layout;
    // The caller's reaction to select: true closes the menu. It may wait.
    bool (*on_select)(int index, void* context);
    void* context;
    // Back acts exactly as select when true; otherwise it closes at once.
    bool back_confirms;
};

// Shows the menu starting on index, and leaves in index the item highlighted
// when it closed.
void run_menu(const Menu& menu, int& index);

void play_nav_sound();

#pragma once
// Sparing components the notifications of their owner that they cannot react to.

#include "rtl/RTL.Classes.h"

// Called from the constructor of a class whose Notification reacts to nothing but the removal of
// a component it watches through FreeNotification (all else it leaves to the inherited one): its
// owner then spares it the notifications of other components. Holds for that class's own
// Notification: a descendant overriding it again hears everything unless it declares this too.
void DeclareWatchingNotification(TComponent* Component);

// Called from the constructor of a class whose Notification does nothing with an insertion but
// pass it to the inherited one (it reacts to removals only): an insertion into its owner's tree
// passes over it, with what it owns, when nothing there reacts to one. Holds for that class's own
// Notification, as above; DeclareWatchingNotification implies it.
void DeclareRemovalNotification(TComponent* Component);

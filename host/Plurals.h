#pragma once

namespace host {

// Makes the texts that depend on a count take the English form for it (one portrait, two
// portraits): the toolkit picks forms only from a translation, so the program carries its
// English one. Once, before any such text is made.
void installPluralForms();

} // namespace host

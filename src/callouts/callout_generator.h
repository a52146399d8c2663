// The callout generator: once a minute, while the officer is on duty,
// available and idle, an Accept/Decline offer.
#pragma once

int minutes_to_ms(int minutes);

// Shows the offer for row type_index of callout_types and returns once it is
// answered; on Accept, only after the callout has ended.
void offer_callout(int type_index);

// Anchor source of the combined library; the subsystems add their objects.

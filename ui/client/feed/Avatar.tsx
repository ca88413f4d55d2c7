import { useState } from "react";
import { avatarColour, avatarImageSource } from "../kit/avatar";
import type { FeedAuthor } from "./types";

/** A picture when the avatar is an address that may be loaded, else its text or the name's first letter. */
export function Avatar({ author, currentAgentId }: { author: FeedAuthor; currentAgentId: string | null }) {
  const [broken, setBroken] = useState(false);
  const source = broken ? null : avatarImageSource(author.avatar);
  const colour = avatarColour(author.id, currentAgentId);
  if (source) return <img className="kit-avatar" src={source} alt="" onError={() => setBroken(true)} style={{ borderColor: colour }} />;
  const text = author.avatar && !avatarImageSource(author.avatar) && !/^[a-z]+:/i.test(author.avatar) ? author.avatar : Array.from(author.name)[0] ?? "?";
  return (
    <span className="kit-avatar kit-avatar--text" style={{ color: colour, borderColor: colour }} aria-hidden="true">
      {text}
    </span>
  );
}

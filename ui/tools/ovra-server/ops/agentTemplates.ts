// The demo's published agent templates: a team template with business questions, needs
// and a routine; the personal assistant; a priced one written in Spanish; and the one
// that Scout follows.

export interface Fillin {
  key: string;
  label: string;
  kind: string;
  required: boolean;
  example: string;
  choices?: string[];
}

export interface TemplateRoutineItem {
  id: string;
  title: string;
  prompt: string;
  /** "daily" items follow the hours answer's days; "hours" runs through the opening hours. */
  kind: "daily" | "hours" | "cron";
  at: string;
  cron?: string;
  need?: string;
}

export interface Template {
  slug: string;
  name: string;
  tagline: string;
  label: string;
  version: number;
  language: string;
  type: "team" | "personal";
  author: { name: string; kind: string };
  price: { currency: string; monthly_minor: number } | null;
  outcomes: string[];
  routine: TemplateRoutineItem[];
  keeps_watch: { every_minutes: number } | null;
  docs: { slug: string; title: string; content: string }[];
  skills: { name: string; title: string; description: string }[];
  needs: { key: string; label: string; kind: string; required: boolean; why: string }[];
  fillins: Fillin[];
  preview: { from: string; text: string }[];
  agent_name: string;
  instructions: string;
}

const hours: Fillin = { key: "hours", label: "Opening hours", kind: "hours", required: true, example: "" };

export function demoTemplates(): Template[] {
  return [
    {
      slug: "front-desk",
      name: "Front desk",
      tagline: "Answers customers by email during your opening hours and sums up the day.",
      label: "2.1",
      version: 4,
      language: "en",
      type: "team",
      author: { name: "Harbor Studio", kind: "community" },
      price: null,
      outcomes: ["Every customer email gets a first answer within the hour.", "A short summary of the day each morning."],
      routine: [
        { id: "tpl-morning", title: "Morning summary", prompt: "Sum up yesterday's customer emails and what still waits.", kind: "daily", at: "08:00" },
        { id: "tpl-inbox", title: "Answer new email", prompt: "Answer the new customer emails you can.", kind: "hours", at: "09:00", need: "inbox" },
      ],
      keeps_watch: { every_minutes: 30 },
      docs: [{ slug: "tone", title: "How we talk to customers", content: "Warm, short and concrete. Sign with the business name." }],
      skills: [{ name: "tpl-front-desk-answer_email", title: "", description: "Answers an email in the house tone." }],
      needs: [
        { key: "inbox", label: "Your shop's email", kind: "mailbox", required: true, why: "It reads and answers customer emails." },
        { key: "bookings", label: "Bookings", kind: "record", required: false, why: "It notes who booked what." },
      ],
      fillins: [
        { key: "business_name", label: "Business name", kind: "text", required: true, example: "Casa Luna Bakery" },
        hours,
        { key: "services", label: "What you offer", kind: "list", required: false, example: "Cakes, bread, coffee" },
        { key: "tone", label: "How it talks", kind: "choice", required: false, example: "", choices: ["Friendly", "Formal"] },
      ],
      preview: [
        { from: "customer", text: "Are you open on Saturday?" },
        { from: "agent", text: "Hi! {{ business_name }} is open {{hours}}. Write to {{role:inbox}} any time.{{ nonsense }}" },
      ],
      agent_name: "Rosa",
      instructions: "You are the front desk of a small business.",
    },
    {
      slug: "personal-assistant",
      name: "Personal Assistant",
      tagline: "Keeps your day in order and remembers what matters to you.",
      label: "3",
      version: 3,
      language: "en",
      type: "personal",
      author: { name: "Ovra", kind: "platform" },
      price: null,
      outcomes: ["Reminders before things are due.", "A plan for your day when you ask."],
      routine: [{ id: "tpl-plan", title: "Plan the day", prompt: "Look at today and suggest a plan.", kind: "daily", at: "07:30" }],
      keeps_watch: null,
      docs: [],
      skills: [],
      needs: [{ key: "calendar", label: "Your calendar", kind: "calendar", required: false, why: "It plans around your events." }],
      fillins: [{ key: "preferred_name", label: "What should it call you?", kind: "text", required: false, example: "Ana" }],
      preview: [{ from: "agent", text: "Good morning {{preferred_name}}! Here is your plan." }],
      agent_name: "Personal Assistant",
      instructions: "You are a personal assistant.",
    },
    {
      slug: "contador",
      name: "Contador",
      tagline: "Lleva tus facturas y te avisa de los pagos del mes.",
      label: "1.0",
      version: 1,
      language: "es-MX",
      type: "team",
      author: { name: "Cuentas Claras", kind: "community" },
      price: { currency: "MXN", monthly_minor: 19900 },
      outcomes: ["Un resumen de pagos cada lunes."],
      routine: [{ id: "tpl-pagos", title: "Pagos de la semana", prompt: "Resume los pagos de esta semana.", kind: "cron", at: "09:00", cron: "0 9 * * 1" }],
      keeps_watch: null,
      docs: [],
      skills: [],
      needs: [],
      fillins: [{ key: "empresa", label: "Nombre de la empresa", kind: "text", required: true, example: "Panadería Luna" }],
      preview: [{ from: "agent", text: "Listo, {{empresa}}: tienes tres pagos esta semana." }],
      agent_name: "Contador",
      instructions: "Eres el contador de una empresa pequeña.",
    },
    {
      slug: "event-planner",
      name: "Event planner",
      tagline: "Finds venues and keeps the guest list straight.",
      label: "1.2",
      version: 2,
      language: "en",
      type: "team",
      author: { name: "Ovra", kind: "platform" },
      price: null,
      outcomes: ["A shortlist of venues that are still free."],
      routine: [{ id: "tpl-venues", title: "Check venues", prompt: "Check which venues are still free.", kind: "daily", at: "10:00" }],
      keeps_watch: null,
      docs: [{ slug: "venues", title: "Venues we like", content: "The riverside hall, the old mill, the rooftop." }],
      skills: [{ name: "tpl-event-planner-venue_check", title: "", description: "Checks a venue's calendar." }],
      needs: [],
      fillins: [{ key: "city", label: "City", kind: "text", required: true, example: "Guadalajara" }],
      preview: [{ from: "agent", text: "I found two venues in {{city}}." }],
      agent_name: "Scout",
      instructions: "You plan events.",
    },
  ];
}

/** The personal assistant is created only under its extra checks. */
export function isPersonalAssistant(template: Template): boolean {
  return template.type === "personal" && template.author.kind === "platform" && ["personal-assistant", "asistente-personal"].includes(template.slug);
}
